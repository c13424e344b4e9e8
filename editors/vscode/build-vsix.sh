#!/bin/sh
# Packs the VS Code extension into OUTDIR/kestrava-VERSION.vsix, VERSION being the project's, with its dependencies.
#   editors/vscode/build-vsix.sh OUTDIR
# Needs npm and the npm registry the first time (npm-tools.sh installs @vscode/vsce and Node 24 into a shared cache);
# a vsix newer than every file of the extension is left as it is.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
version=$(sed -n 's/^project(Kestrava VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
[ -n "$version" ] || { echo "build-vsix.sh: no project version in CMakeLists.txt" >&2; exit 1; }
vsix=$out/kestrava-$version.vsix
if [ -e "$vsix" ] && [ -z "$(find "$here" -newer "$vsix" -print -quit)" ]; then
    echo "$vsix"
    exit 0
fi

node=$(sh "$here/npm-tools.sh" node)
vsce=$(sh "$here/npm-tools.sh" vsce)
stage=$out/vscode-extension
rm -rf "$stage"
mkdir -p "$stage"
(cd "$here" && cp -R package.json package-lock.json extension.js language-configuration.json syntaxes icon.png \
    README.md LICENSE .vscodeignore "$stage/")
PATH=$node/bin:$PATH
export PATH
(cd "$stage" &&
    node -e 'const fs = require("fs"); const p = JSON.parse(fs.readFileSync("package.json"));
             p.version = process.argv[1]; fs.writeFileSync("package.json", JSON.stringify(p, null, 2) + "\n");' \
        "$version" &&
    npm ci --omit=dev --prefer-offline --no-audit --no-fund --loglevel=error >&2 &&
    "$vsce/node_modules/.bin/vsce" package --out "$vsix.partial" >&2) ||
    { rm -f "$vsix.partial"; echo "build-vsix.sh: the extension was not packed" >&2; exit 1; }
mv "$vsix.partial" "$vsix"
echo "$vsix"
