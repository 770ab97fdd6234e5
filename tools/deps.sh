# Installs the Debian packages the build, the tests and the game need when
# any of them is missing, with any further packages named as arguments (the
# fuzz script adds clang). Sourced by run.sh, test.sh and tools/fuzz.sh. A
# user who is not root and cannot use sudo is told the one line to run.
tarvex_install_deps() {
    local pkgs="cmake g++ make pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri
                libglx-mesa0 libgtest-dev libgmock-dev libbenchmark-dev
                libfreetype-dev fonts-dejavu-core zlib1g-dev xvfb xauth espeak-ng $*"
    local missing=""
    for p in $pkgs; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
            || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        # sudo without a password, or one that can ask for it on a terminal.
        if command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
            sudo="sudo"
        else
            echo "These Debian packages are missing:$missing" >&2
            echo "Install them as root, then run this again:" >&2
            echo "    apt-get install --no-install-recommends$missing" >&2
            return 1
        fi
    fi
    echo "Installing:$missing"
    $sudo apt-get update -q || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
}

# Configures and builds into $1 with the extra CMake arguments that follow.
tarvex_build() {
    local dir="$1"; shift
    cmake -S "$TARVEX_ROOT" -B "$dir" "$@" >/dev/null || return 1
    cmake --build "$dir" -j "$(nproc)"
}

# Starts an Xvfb on the first free display number from 90 and exports
# DISPLAY; its process id goes to TARVEX_XVFB_PID. Fails when none starts.
tarvex_start_xvfb() {
    local n
    for n in $(seq 90 140); do
        { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        TARVEX_XVFB_PID=$!
        for _ in $(seq 1 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
            kill -0 "$TARVEX_XVFB_PID" 2>/dev/null || break
            sleep 0.05
        done
        kill "$TARVEX_XVFB_PID" 2>/dev/null || true
        TARVEX_XVFB_PID=""
    done
    echo "cannot start Xvfb" >&2
    return 1
}
