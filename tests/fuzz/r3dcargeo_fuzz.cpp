// seeds: gamedata/cars/cardata.viv
// Car models: a ".geo" image, or each member of a car archive, is parsed;
// a model that parses has every vertex index inside its part, and its
// normals are built from it.
#include <cstdint>
#include <cstdlib>

#include "core/core.h"
#include "display/display.h"

namespace {

void exercise(const uint8_t *data, size_t size) {
    CarGeoModel *model = R3DCar_ParseGeo(data, size, nullptr);
    if (!model)
        return;
    for (const CarGeoPart *part : model->parts)
        for (int32_t i = 0; i < part->polyCount; ++i)
            for (int k = 0; k < ((part->polys[i].flags & kCarPolyTriangle) ? 3 : 4); ++k)
                if (part->polys[i].v[k] >= part->vertexCount)
                    std::abort();
    R3DCar_gNormalCount = 0;
    R3DCar_BuildNormals(*model);
    R3DCar_FreeModel(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = initmemory(1024, 64 << 20) > 0;
    (void)started;
    if (archivekind(data, size) == 0) {
        exercise(data, size);
        return 0;
    }
    for (int index = 0;; ++index) {
        uint32_t memberSize = 0;
        const uint8_t *member = archivemember(data, size, index, &memberSize);
        if (!member)
            break;
        exercise(member, memberSize);
    }
    return 0;
}
