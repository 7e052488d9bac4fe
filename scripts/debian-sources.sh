# Debian's source packages for the scripts that build them for Windows: source entries for
# apt beside the machine's own Debian entries, added once.
# shellcheck shell=bash

debian_source_entries() {
    local entries
    entries=$(apt-get indextargets --format '$(SOURCESENTRY)' 'Created-By: Packages' 'Origin: Debian' | sort -u)
    if [[ -z "$entries" ]]; then
        say "apt has no entry for Debian's own archive; add one to /etc/apt/sources.list.d/"
        exit 1
    fi
    local entry file n
    while read -r entry; do
        file=${entry%:*}
        n=${entry##*:}
        case "$file" in
            *.sources)
                awk -v n="$n" '
                    /^[[:space:]]*$/ { if (inside) stanza++; inside = 0; next }
                    /^#/ { next }
                    { if (!inside) { inside = 1; stanza += 0 } }
                    inside && stanza + 1 == n {
                        if (tolower($1) == "types:") print "Types: deb-src"; else print
                    }
                    END { print "" }' "$file"
                ;;
            *)
                awk -v n="$n" 'NR == n {
                    signed = ""
                    if (match($0, /\[[^]]*\]/)) {
                        options = substr($0, RSTART + 1, RLENGTH - 2)
                        $0 = substr($0, 1, RSTART - 1) substr($0, RSTART + RLENGTH)
                        if (match(options, /signed-by=[^ ]+/)) signed = substr(options, RSTART + 10, RLENGTH - 10)
                    }
                    print "Types: deb-src"
                    print "URIs: " $2
                    print "Suites: " $3
                    components = $4
                    for (i = 5; i <= NF; i++) components = components " " $i
                    print "Components: " components
                    if (signed != "") print "Signed-By: " signed
                    print ""
                }' "$file"
                ;;
        esac
    done <<<"$entries"
}

# Makes `apt-get source` find `package` at `version`, adding the source entries when it does not.
have_debian_source() {
    local package=$1 version=$2 listed
    listed=$(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p')
    if ! grep -Fx -- "$version" <<<"$listed" >/dev/null; then
        echo "adding source entries beside the machine's own Debian entries to apt" >&2
        debian_source_entries | as_root tee /etc/apt/sources.list.d/timejournal-src.sources >/dev/null
        as_root apt-get update -qq
    fi
}
