# Sourced by ./run and ./test: installs the Debian packages the build needs when any is missing,
# then configures a build folder. Works as root or through sudo.

EVREMOTE_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
    libcurl4-openssl-dev nlohmann-json3-dev libcpp-httplib-dev
    libgtest-dev libgmock-dev libbenchmark-dev qtkeychain-qt6-dev libgif-dev libboost-dev
    fonts-wqy-microhei xvfb x11vnc xauth curl iproute2 util-linux
    clang libclang-rt-14-dev
)

evremote_install_packages() {
    local missing=()
    local p
    for p in "${EVREMOTE_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# evremote_configure DIR [extra cmake options...]
evremote_configure() {
    local dir=$1
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja "$@"
    fi
}
