// The display object and its surface operations.
#include "dispobj.h"

#include "raster.h"

DisplayObject Display_gObject = {
    nullptr, nullptr, 0,       {},      kPaletteDirtyNone,  kPaletteDirtyNoneLast,
    nullptr, nullptr, nullptr, nullptr, {nullptr, nullptr}, nullptr,
    0,       0,       0,       0,
};

namespace {

std::atomic<CriticalRecord *> lock{nullptr};

// Lets the functions below take a null object to mean the one global display object.
DisplayObject *objectOrDefault(DisplayObject *object) { return object ? object : &Display_gObject; }

}  // namespace

CriticalRecord *displaylock() { return sharedcritical(lock); }

// The slot goes from null to one record and is not changed again here, so later calls return at
// the first load. Two threads may both create a record, but only one gets stored.
CriticalRecord *sharedcritical(std::atomic<CriticalRecord *> &slot) {
    CriticalRecord *existing = slot.load();
    if (existing)
        return existing;
    CriticalRecord *made = createcritical();
    // A failed exchange writes the winner's record into existing. The loser deletes its own
    // record, which no other thread has seen, and returns the stored one, so both threads end up
    // with the same lock.
    if (!slot.compare_exchange_strong(existing, made)) {
        deletecritical(made);
        return existing;
    }
    return made;
}

// Takes no lock itself; releasedisplay calls it with displaylock held. Each field is cleared after
// its release, so a second call finds nothing left to release.
void releasesurfaces(DisplayObject *object) {
    object = objectOrDefault(object);
    for (WIND *&surface : object->offscreen) {
        if (surface)
            releasesurfacewindow(surface);
        surface = nullptr;
    }
    releasesurface(object, object->backSurface);
    object->backSurface = nullptr;
    releasesurface(object, object->primarySurface);
    object->primarySurface = nullptr;
}

void releasedisplay(DisplayObject *object) {
    object = objectOrDefault(object);
    if (!object->display)
        return;
    CriticalRecord *cs = displaylock();
    entercritical(cs);
    releasesurfaces(object);
    object->display = nullptr;
    object->palette = nullptr;
    leavecritical(cs);
}

void flushpalette(DisplayObject *object) {
    object = objectOrDefault(object);
    // Without a palette, or above 8 bits per pixel, the dirty range stays as it was.
    if (!object->palette || object->bitsPerPixel > 8)
        return;
    object->dirtyFirst = kPaletteDirtyNone;
    object->dirtyLast = kPaletteDirtyNoneLast;
}

int32_t locksurface(DisplayObject *object, void *surface) {
    object = objectOrDefault(object);
    if (surface && surface == object->lockedSurface)
        return 1;
    unlocksurface(object);
    return surface ? 0 : 1;
}

void unlocksurface(DisplayObject *object) {
    object = objectOrDefault(object);
    object->lockedSurface = nullptr;
    object->lockedPixels = nullptr;
}

void releasesurface(DisplayObject *object, void *surface) {
    object = objectOrDefault(object);
    // Must run while the caller still has the pointer, which is why releasesurfaces clears its
    // fields afterwards.
    if (surface && surface == object->lockedSurface)
        unlocksurface(object);
}

int32_t getsurfacedesc(DisplayObject *, void *, int32_t *, int32_t *, int32_t *, void **) { return 0; }
