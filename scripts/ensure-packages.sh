# Sourced by run.sh and test.sh: installs the Debian packages the build needs
# when any of them is missing (apt-get update once, then one install).
# The fonts are the window's sans-serif fallback, also on the offscreen platform;
# libpng writes the back-plot pictures, qt6-translations-l10n holds Qt's German texts,
# libpolyclipping-dev (ClipperLib) offsets the isolation rings; gerbv ships libgerbv, its
# header and pkg-config file (Gerber and Excellon input), whose header needs GTK 2's and cairo's.
leiterbahn_packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev qt6-base-dev locales libpng-dev qt6-translations-l10n
                     libpolyclipping-dev fonts-dejavu-core fonts-dejavu-extra gerbv libgtk2.0-dev libcairo2-dev
                     pkg-config)

ensure_packages() {
  local missing=()
  local package
  for package in "${leiterbahn_packages[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
