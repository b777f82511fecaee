# Shared by the install-* scripts: installs Debian packages that are missing and
# enables Debian's source lists for `apt-get source`. Both call apt-get only when
# something is missing, so running a script again costs nothing.

apt_sudo=()
if [[ $(id -u) -ne 0 ]]; then
  apt_sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
apt_lists_updated=0

update_package_lists() {
  if [[ $apt_lists_updated -eq 0 ]]; then
    "${apt_sudo[@]}" apt-get update -qq
    apt_lists_updated=1
  fi
}

install_missing_packages() {  # script name, packages...
  local script=$1 p status
  shift
  local missing=()
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "$script: installing ${missing[*]}"
    update_package_lists
    "${apt_sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# For every Debian archive the machine installs binaries from, adds the matching
# deb-src entry, in a file of our own, unless one is there already.
enable_source_lists() {  # script name
  if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
    return
  fi
  local list=/etc/apt/sources.list.d/quorvane-deb-src.sources
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg stanzas
  stanzas=$(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
    awk '$1 ~ /debian(-security)?\/?$/ { print }' | sort -u |
    awk -v keyring="$keyring" '
      { suites[$1] = suites[$1] (index(" " suites[$1] " ", " " $2 " ") ? "" : " " $2)
        comps[$1] = comps[$1] (index(" " comps[$1] " ", " " $3 " ") ? "" : " " $3) }
      END { for (site in suites) {
              printf "Types: deb-src\nURIs: %s\nSuites:%s\nComponents:%s\n", site, suites[site], comps[site]
              if (system("test -r " keyring) == 0) printf "Signed-By: %s\n", keyring
              printf "\n" } }')
  if [[ -z "$stanzas" ]]; then
    echo "$1: found no Debian archive to take source packages from" >&2
    exit 1
  fi
  echo "$1: enabling Debian source lists in $list"
  printf '%s' "$stanzas" | "${apt_sudo[@]}" tee "$list" >/dev/null
  apt_lists_updated=0
  update_package_lists
}
