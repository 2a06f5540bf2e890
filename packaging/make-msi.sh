#!/usr/bin/env bash
# Builds the Windows installer of the gathered folder with wixl (Debian's msitools):
#
#   packaging/make-msi.sh BUILD FOLDER VERSION OUT.msi
#
# BUILD is the Windows build's folder (its CMakeCache.txt names the publisher, bin/brands.tsv which
# program is which brand's); FOLDER the folder a shop gets (build-windows/Velthorn). The product
# is packaging/velthorn.wxs, whose entry in the list of installed programs shows the programs'
# icon (packaging/velthorn.ico); the list of its files is written here from FOLDER, so that every
# file in it is installed, Qt's plug-in folders included, and each brand's program gets its
# Start-menu shortcut "Velthorn BRAND".
set -euo pipefail
build=$1 folder=$2 version=$3 out="$(realpath -m "$4")"
here="$(cd "$(dirname "$0")" && pwd)"
publisher="$(sed -n 's/^VELTHORN_PUBLISHER:STRING=//p' "$build/CMakeCache.txt")"
brands="$build/bin/brands.tsv"
icon="$here/velthorn.ico"
for needed in "$brands" "$icon"; do
    [ -f "$needed" ] || { echo "make-msi: $needed is missing (build the programs first)" >&2; exit 1; }
done
folder="$(cd "$folder" && pwd)"
work="$(mktemp -d "$(dirname "$out")/msi-work.XXXXXX")"
trap 'rm -rf "$work"' EXIT

xml() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }
# An identifier of the path, the same in every build (the component codes derive from it), put
# in the variable named first.
declare -A taken=()
ident() {
    local id="$2_${3//[^A-Za-z0-9_.]/_}"
    if [ ${#id} -gt 72 ] || [ -n "${taken[$id]:-}" ]; then
        echo "make-msi: no identifier of its own for $3 ($id)" >&2
        exit 1
    fi
    taken[$id]=1
    printf -v "$1" '%s' "$id"
}
declare -A shortcut=()
while IFS=$'\t' read -r brand program; do
    [ -n "$brand" ] && shortcut[$program]=$brand
done <"$brands"

components=()
# Writes the files of one folder (relative to FOLDER) and then its subfolders, each a Directory.
list_folder() {
    local rel=$1 indent=$2 path entry name component file menu brand directory
    for path in "$folder${rel:+/$rel}"/*; do
        [ -f "$path" ] || continue
        name="$(basename "$path")"
        entry="${rel:+$rel/}$name"
        ident component c "$entry"
        ident file f "$entry"
        components+=("$component")
        echo "$indent<Component Id=\"$component\" Guid=\"*\" Win64=\"yes\">"
        echo "$indent  <File Id=\"$file\" Name=\"$(xml "$name")\" Source=\"$(xml "$entry")\" KeyPath=\"yes\"/>"
        if [ -z "$rel" ] && [ -n "${shortcut[$name]:-}" ]; then
            brand=${shortcut[$name]}
            unset "shortcut[$name]"
            ident menu s "$brand"
            echo "$indent  <Shortcut Id=\"$menu\" Directory=\"VelthornMenu\" Name=\"Velthorn $brand\""
            echo "$indent            Description=\"Velthorn $brand price list update\""
            echo "$indent            Target=\"[#$file]\" WorkingDirectory=\"INSTALLDIR\"/>"
        fi
        echo "$indent</Component>"
    done
    for path in "$folder${rel:+/$rel}"/*; do
        [ -d "$path" ] || continue
        name="$(basename "$path")"
        entry="${rel:+$rel/}$name"
        ident directory d "$entry"
        echo "$indent<Directory Id=\"$directory\" Name=\"$(xml "$name")\">"
        list_folder "$entry" "$indent  "
        echo "$indent</Directory>"
    done
}
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
    echo '  <Fragment>'
    echo '    <DirectoryRef Id="INSTALLDIR">'
    list_folder "" "      "
    echo '    </DirectoryRef>'
    echo '    <ComponentGroup Id="VelthornFiles">'
    for id in "${components[@]}"; do
        echo "      <ComponentRef Id=\"$id\"/>"
    done
    echo '    </ComponentGroup>'
    echo '  </Fragment>'
    echo '</Wix>'
} >"$work/files.wxs"
if [ ${#shortcut[@]} -gt 0 ]; then
    echo "make-msi: brands' programs missing from $folder: ${!shortcut[*]}" >&2
    exit 1
fi

# wixl takes the files' sources by names relative to where it runs: in the folder.
cp "$icon" "$work/velthorn.ico"
(cd "$folder" && wixl --arch x64 -D Version="$version" -D Publisher="$publisher" \
    -D Icon="$(realpath --relative-to="$folder" "$work/velthorn.ico")" \
    -o "$work/velthorn.msi" "$here/velthorn.wxs" "$work/files.wxs")
mv "$work/velthorn.msi" "$out"
