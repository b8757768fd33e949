# Debian packages the engine and its tests need; sourced by the other scripts.
ENGINE_PACKAGES="cmake g++ make libboost-program-options-dev libboost-thread-dev libboost-system-dev
  libboost-dev libopenblas-dev ocl-icd-opencl-dev opencl-headers opencl-clhpp-headers pocl-opencl-icd
  clinfo"
TEST_PACKAGES="googletest libgtest-dev libgmock-dev clang-14 libclang-rt-14-dev gnugo python3"

# Installs whatever of the given packages is missing (as root, or through sudo).
install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
