# Sourced by the scripts: makes sure Debian packages are installed. As root the missing ones are
# installed (after refreshing the package lists); as another user the one line that would install
# them is printed and the script stops.
# Whether one Debian package is installed.
quadralume_has_package() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

quadralume_need_packages() {
    local missing=() p
    for p in "$@"; do
        quadralume_has_package "$p" || missing+=("$p")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    if [ "$(id -u)" = "0" ]; then
        export DEBIAN_FRONTEND=noninteractive
        # Packages of another architecture (the cross build's :arm64 ones) need it enabled first.
        if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' && ! dpkg --print-foreign-architectures | grep -qx arm64; then
            dpkg --add-architecture arm64
        fi
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "Quadralume needs these packages; install them with:"
        if printf '%s\n' "${missing[@]}" | grep -q ':arm64$'; then
            echo "  sudo dpkg --add-architecture arm64 && sudo apt-get update"
        fi
        echo "  sudo apt-get install ${missing[*]}"
        exit 1
    fi
}
