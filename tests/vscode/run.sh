#!/bin/sh
# The extension in a real VS Code: installs code-server, playwright-core and vsce from the npm registry once (shared
# cache, editors/vscode/npm-tools.sh), packs the extension, and runs vscode_test.js with no network but loopback.
#   run.sh BUILD_DIR     (KESTRAVA_BINARY: the program; status 77: the npm registry cannot be reached)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tools=$here/../../editors/vscode/npm-tools.sh
build=$(cd "$1" && pwd)
artefacts=$build/vscode-test
work=$artefacts/work

[ -x "${KESTRAVA_BINARY:-}" ] || { echo "KESTRAVA_BINARY names the program (set by CTest)" >&2; exit 1; }
chromium=${KESTRAVA_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || { echo "no $chromium: install Debian's chromium (./build.sh test does)" >&2; exit 1; }

# Installed once; the first time needs the registry, and without it the test cannot run here.
if ! node=$(sh "$tools" node 2>"$build/npm-tools.log") ||
    ! code_server=$(sh "$tools" code-server 2>>"$build/npm-tools.log") ||
    ! playwright=$(sh "$tools" playwright 2>>"$build/npm-tools.log") ||
    ! vsix=$("$here/../../editors/vscode/build-vsix.sh" "$build" 2>>"$build/npm-tools.log"); then
    if ! npm ping --fetch-timeout=20000 --fetch-retries=0 >/dev/null 2>&1; then
        echo "SKIP: npm or the npm registry cannot be reached, and code-server, playwright-core or vsce are not" \
            "installed yet (~/.cache/kestrava-npm)"
        exit 77
    fi
    cat "$build/npm-tools.log" >&2
    exit 1
fi

rm -rf "$artefacts"
mkdir -p "$work/project" "$work/home" "$work/bin" "$work/user-data/User" "$work/user-data/Machine"
# The real program, behind a script that notes the window's starts (the test has no display to open one on).
cat >"$work/bin/kestrava" <<SCRIPT
#!/bin/sh
case "\${1:-}" in
--*) exec '$KESTRAVA_BINARY' "\$@" ;;
esac
printf '%s\n' "\$*" >>'$work/window.log'
SCRIPT
printf '#!/bin/sh\necho "kestrava 0.9.0"\n' >"$work/bin/kestrava-0.9"
chmod +x "$work/bin/kestrava" "$work/bin/kestrava-0.9"
printf 'bind-addr: 127.0.0.1:0\nauth: none\ncert: false\n' >"$work/config.yaml"
cat >"$work/user-data/User/settings.json" <<'JSON'
{
  "workbench.startupEditor": "none",
  "workbench.tips.enabled": false,
  "workbench.enableExperiments": false,
  "workbench.colorTheme": "Default Light Modern",
  "telemetry.telemetryLevel": "off",
  "update.mode": "none",
  "extensions.autoCheckUpdates": false,
  "extensions.autoUpdate": false,
  "extensions.ignoreRecommendations": true,
  "chat.disableAIFeatures": true,
  "security.workspace.trust.enabled": false,
  "editor.hover.delay": 150,
  "editor.quickSuggestions": { "other": true, "comments": false, "strings": false },
  "editor.minimap.enabled": false,
  "git.enabled": false,
  "git.openRepositoryInParentFolders": "never",
  "kestrava.path": "KESTRAVA_PATH"
}
JSON
# The extension host takes PATH from a login shell, which sets its own: the program is named in the settings, the
# machine's too (code-server is a remote, where a user's setting of a machine's path does not apply).
sed -i "s|KESTRAVA_PATH|$work/bin/kestrava|" "$work/user-data/User/settings.json"
printf '{ "kestrava.path": "%s" }\n' "$work/bin/kestrava" >"$work/user-data/Machine/settings.json"
cp "$here/hello.asm" "$work/project/hello.asm"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache EXTENSIONS_GALLERY='{}' PATH=$work/bin:$node/bin:/usr/bin:/bin
export KESTRAVA_NODE=$node/bin/node KESTRAVA_CODE_SERVER=$code_server/node_modules/code-server/out/node/entry.js
export KESTRAVA_PLAYWRIGHT=$playwright/node_modules/playwright-core KESTRAVA_WORK=$work KESTRAVA_ARTEFACTS=$artefacts
export KESTRAVA_NET_LOG=$artefacts/connections.log KESTRAVA_CHROMIUM=$chromium
export KESTRAVA_GRAMMAR=$here/../../editors/vscode/syntaxes/kestrava-masm.tmLanguage.json
"$KESTRAVA_NODE" "$KESTRAVA_CODE_SERVER" --install-extension "$vsix" --force \
    --user-data-dir "$work/user-data" --extensions-dir "$work/extensions" >"$artefacts/install.log" 2>&1 ||
    { cat "$artefacts/install.log" >&2; exit 1; }
# From here on code-server's Node processes note every connection they open (netguard.js).
export NODE_OPTIONS="--require $here/netguard.js"

# In a network of its own where the system allows it: only loopback, on a port no other run uses.
if unshare -rn sh -c 'ip link set lo up' 2>/dev/null; then
    exec unshare -rn sh -c 'ip link set lo up && KESTRAVA_PORT=8080 exec "$KESTRAVA_NODE" "$0"' "$here/vscode_test.js"
fi
KESTRAVA_PORT=$("$KESTRAVA_NODE" -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => {
    console.log(s.address().port); s.close(); });')
export KESTRAVA_PORT
exec "$KESTRAVA_NODE" "$here/vscode_test.js"
