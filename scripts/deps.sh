# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by test.sh and run.sh: installs the Debian packages a script needs and a fresh machine
# lacks, through sudo when not root, and nothing when all are there.

# What building the program needs.
PARVONITE_BUILD_PACKAGES=(
    build-essential cmake pkg-config
    libsdl2-dev libx11-dev libpulse-dev libasound2-dev libncurses-dev libpng-dev zlib1g-dev
    librsvg2-bin bash-completion
    console-data
    libssl-dev python3-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
)

# What the tests need on top of that.
PARVONITE_TEST_PACKAGES=(
    clang libclang-rt-14-dev clang-format nlohmann-json3-dev
    tmux
    python3 python3-stdnum python3-pytest mypy time
    xvfb xdotool x11-apps libx11-dev xclip evilwm
    pulseaudio pulseaudio-utils libasound2-plugins
    dpkg-dev file lintian
    abigail-tools
    mandoc groff appstream
    reuse
)

# What the web build and its browser tests need.
PARVONITE_WEB_PACKAGES=(
    emscripten
    chromium chromium-driver python3-selenium
    firefox-esr python3-websocket
    node-typescript
    zint zbar-tools dmtx-utils imagemagick ffmpeg
)

# Commands of the web build that a Node.js from elsewhere may bring along (its own npm): each
# installed from Debian only when the command is missing, as "command:package".
PARVONITE_WEB_COMMANDS=(npm:npm)

ensure_commands() {
    local entry
    for entry in "$@"; do
        command -v "${entry%%:*}" >/dev/null || ensure_packages "${entry#*:}"
    done
}

ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Not root and no sudo: as root, run apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    # Another install on the machine holds dpkg's lock for a while: wait for it, do not fail.
    local wait=(-o DPkg::Lock::Timeout=900)
    "${sudo[@]}" apt-get "${wait[@]}" update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq \
        --no-install-recommends "${missing[@]}"
}
