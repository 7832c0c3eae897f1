#!/bin/sh
# The demo operator site: static pages served by nginx on loopback from a generated
# configuration. Usage: serve.sh start DIR [--free-ports] | serve.sh stop DIR
# start prints the two origins ("site http://..." and "other http://...") and writes
# DIR/script/LAUNCHER.LUA, the default launcher script pointed at them (for --script-dir), with
# the site's additions: a channel report, a signed info-server request and a server list frame.
# nginx logs every request to DIR/access.log (whether a session cookie came, never its value).
# --silent-first-host: the game pages name a loader host that accepts connections and never
# answers (DIR/silent-first.pid), with the site itself as the alternative host ("cdnip").
# --silent adds a host that takes connections and never answers ("silent http://..."), for
# the loader's host rotation; --direct (with --loader) writes DIR/direct/launcher.lua, a script
# that starts the loader directly (no pages) from the silent host, or the site without --silent,
# with the site as the alternative host.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
command=${1:-}
dir=${2:-}
usage="usage: $0 start DIR [--free-ports] [--update FILE] [--loader FILE] [--silent-first-host] [--silent] [--direct] | $0 stop DIR"
[ -n "$command" ] && [ -n "$dir" ] || { echo "$usage" >&2; exit 2; }

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

case "$command" in
start)
  port=18080; other_port=18081; update=""; loader=""; silent_first=""; silent=""; direct=""
  shift 2
  while [ $# -gt 0 ]; do
    case "$1" in
      --free-ports) port=$(free_port); other_port=$(free_port) ;;
      --update)
        [ $# -ge 2 ] && [ -f "$2" ] || { echo "serve.sh: --update needs an existing file" >&2; exit 2; }
        update=$2; shift ;;
      --loader)
        [ $# -ge 2 ] && [ -f "$2" ] || { echo "serve.sh: --loader needs an existing file" >&2; exit 2; }
        loader=$2; shift ;;
      --silent-first-host) silent_first=yes ;;
      --silent) silent=yes ;;
      --direct) direct=yes ;;
      *) echo "$usage" >&2; exit 2 ;;
    esac
    shift
  done
  [ -z "$direct" ] || [ -n "$loader" ] || { echo "serve.sh: --direct needs --loader" >&2; exit 2; }
  mkdir -p "$dir/temp" "$dir/script"
  dir=$(cd "$dir" && pwd)
  site="http://127.0.0.1:$port"; other="http://127.0.0.1:$other_port"
  # www/download/revoked.bin is the loader revocation list the client fetches once a loader
  # runs: empty, so no build is revoked (without it the client would ask again every second).
  # The loader-host demo plug-in puts its file and digest here when it exists.
  loader_file=loader.placeholder; loader_md5=00000000000000000000000000000000
  if [ -f "$here/www/download/loader.md5" ]; then
    loader_file=$(sed -n 1p "$here/www/download/loader.name"); loader_md5=$(sed -n 1p "$here/www/download/loader.md5")
  fi
  # The client's own digest text (digest.py says how it differs from md5sum's).
  client_digest() { python3 "$here/digest.py" "$1" | tr -d '\n'; }
  rm -rf "$dir/www"; cp -r "$here/www" "$dir/www"
  if [ -n "$loader" ]; then
    loader_file=zolva3d.lod; loader_md5=$(client_digest "$loader")
    cp "$loader" "$dir/www/download/$loader_file"
    echo "loader $loader_md5"
  fi
  if [ -n "$update" ]; then
    cp "$update" "$dir/www/download/client.exe"
    client_digest "$update" > "$dir/www/download/client.md5"
    echo "update $(cat "$dir/www/download/client.md5")"
  fi
  # The loader's first host, and the alternative hosts a game page names after it.
  loader_base=$site; cdnip_param=""
  if [ -n "$silent_first" ]; then
    silent_port=$(free_port)
    # Listens with a backlog: the kernel accepts the connection, nobody ever reads or answers.
    nohup python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(64)
while True: time.sleep(3600)' "$silent_port" >/dev/null 2>&1 &
    echo $! > "$dir/silent-first.pid"
    loader_base="http://127.0.0.1:$silent_port"
    cdnip_param="<param name=\"param3\" value=\"cdnip=127.0.0.1:$port\">"
    echo "silent http://127.0.0.1:$silent_port"
  fi
  find "$dir/www" -name '*.html' -exec sed -i \
    -e "s#@LOADER_BASE@#$loader_base#g" -e "s#@CDNIP_PARAM@#$cdnip_param#g" \
    -e "s#@SITE@#$site#g" -e "s#@OTHER@#$other#g" \
    -e "s#@LOADER_FILE@#$loader_file#g" -e "s#@LOADER_MD5@#$loader_md5#g" {} +
  # The info server's signature: the script's template with the server id in it, MD5 in hex.
  sign_template="{server}:lantern-isles-demo"
  sign_of() { printf '%s' "$sign_template" | sed "s/{server}/$1/g" | tr -d '\n' | md5sum | cut -c1-32; }
  sign_s1=$(sign_of S1); sign_s2=$(sign_of S2)
  cat > "$dir/nginx.conf" <<CONF
daemon on;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 64; }
http {
  # Requests as the site saw them; only whether a session cookie came, never its value.
  map \$cookie_session \$session_sent { "" "no"; default "yes"; }
  log_format journey '\$request_method \$request_uri \$status session=\$session_sent';
  access_log $dir/access.log journey;
  default_type application/octet-stream;
  types { text/html html; text/css css; application/javascript js; application/json json; }
  client_body_temp_path $dir/temp/body; proxy_temp_path $dir/temp/proxy;
  fastcgi_temp_path $dir/temp/fastcgi; uwsgi_temp_path $dir/temp/uwsgi; scgi_temp_path $dir/temp/scgi;
  map \$arg_server \$game_page { "2" /game/s2.html; default /game/s1.html; }
  # The info server names the server the request is for (S2 is the second; any other the first).
  map \$arg_server \$current_name { "S2" "Harbour of Mist"; default "Isle of Dawn"; }
  map \$arg_server \$current_number { "S2" "2"; default "1"; }
  # Only a plain account name goes into the JSON reply; anything else in the cookie is not echoed.
  map \$cookie_user \$account { "~^[A-Za-z0-9_]{1,32}\$" \$cookie_user; default "guest"; }
  # A signed request's "sign" must be the MD5 of the script's sign template for its server id;
  # a request without one is answered as before.
  map "\$arg_server:\$arg_sign" \$sign_check { "~:\$" "none"; "S1:$sign_s1" "good"; "S2:$sign_s2" "good"; default "bad"; }
  server {
    listen 127.0.0.1:$port;
    root $dir/www;
    location = / { try_files /index.html =404; }
    location = /login { try_files /login.html =404; }
    location = /game/login { try_files /login.html =404; }
    location = /servers { try_files /servers.html =404; }
    location = /logout { try_files /logout.html =404; }
    location = /exit { try_files /exit.html =404; }
    location = /im { try_files /im.html =404; }
    location = /video { try_files /video.html =404; }
    location = /game/play { try_files \$game_page =404; }
    # The client's channel report: only counted (access.log).
    location = /report { return 204; }
    # The info server: who is logged in (the session cookie), the servers and the pages.
    location = /info {
      default_type application/json;
      if (\$cookie_session = "") { return 403 '{"status":"denied"}'; }
      if (\$sign_check = "bad") { return 403 '{"status":"bad sign"}'; }
      return 200 '{"status":"ok","user_name":"\$account","logout_url":"$site/logout","server_name":"\$current_name","server_url":"$site/game/play?server=\$current_number","servers":[{"server_name":"Isle of Dawn","server_url":"$site/game/play?server=1"},{"server_name":"Harbour of Mist","server_url":"$site/game/play?server=2"}],"gsurl":"$site/im"}';
    }
  }
  server {
    listen 127.0.0.1:$other_port;
    root $dir/www;
    location / { return 404; }
    location /frames/ { }
  }
}
CONF
  /usr/sbin/nginx -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf"
  sed -e "s#http://127.0.0.1:18080#$site#g" -e "s#http://localhost:18080#http://localhost:$port#g" \
    "$here/../../resources/LAUNCHER.LUA" > "$dir/script/LAUNCHER.LUA"
  # The name the client reads from a script folder (file names are case-sensitive here).
  if [ -n "$loader" ]; then
    printf '\n-- The demo site'"'"'s loader build is accepted by its digest.\n_launcher.acceptedLoaderDigests = { "%s" }\n' \
      "$loader_md5" >> "$dir/script/LAUNCHER.LUA"
  fi
  cat >> "$dir/script/LAUNCHER.LUA" <<LUA

-- The demo site's additions: the channel report, the info server's signed request, the
-- server-name item and the server list frame (frame 1) that the drop-down menu opens; its
-- button changes server.
do
  local lc = _launcher
  lc:reportChannel("$site/report?channel=demo")
  lc:setInfoServer("$site/info?server={server}&sign={sign}", "server", "", "status", "ok", "$sign_template")
  local x, y = math.floor((lc.screenWidth - 300) / 2), math.floor((lc.screenHeight - 110) / 2)
  -- The default drop-down item has neither an image in the skin nor a text, so it takes no
  -- place in the title bar and the list would open off screen: a labelled item with the same
  -- command goes first (the shell places the list under the first item of that id).
  lc:addCustomURLMenu(false, 2, 1014, "", "", "", "", "Servers", 2, "blur.png")
  -- The server-name item (1013): hidden until the info reply names the current server.
  lc:addCustomURLMenu(false, 4, 1013, "", "", "", "", "", 2, "blur.png")
  -- The list's right edge sits under the item's (the item ends 334 pixels from the left).
  lc:newFrameWin(1, "Servers", x, y, 300, 110, 2)
  lc:setBackground("serverlist_bg.png", 1)
  lc:addLabel(0, 20, 36, 260, 24, "DejaVu Sans", "", 0xe8b978, 12, 0, 1)
  lc:addComboBox(0, 20, 70, 172, 26, "DejaVu Sans", 0x000000, 12, 0xffffff, 1)
  local change = lc:addUserButton(208, 70, 70, 26, "set_ok1.png", "set_ok2.png", "set_ok1.png", 0, 1)
  change.onClick = function() lc:sendMsg(1024 + 100, 1, 0) end
  lc:addCloseButton(278, 4, 19, 19, "set_close1.png", "set_close2.png", "set_close1.png", 1)
end
LUA
  cp "$dir/script/LAUNCHER.LUA" "$dir/script/launcher.lua"
  echo "site $site"
  echo "other $other"
  source_origin=$site
  if [ -n "$silent" ]; then
    # Listens and never accepts: the kernel completes the handshake, so a client sees a host
    # that is there and never answers.
    python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(64)
sys.stdout.write("%d\n" % s.getsockname()[1]); sys.stdout.flush(); sys.stdout.close()
while True: time.sleep(3600)' > "$dir/silent.port" 2>/dev/null &
    echo $! > "$dir/silent.pid"
    i=0; while [ ! -s "$dir/silent.port" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done
    [ -s "$dir/silent.port" ] || { echo "serve.sh: the silent host did not start" >&2; exit 1; }
    source_origin="http://127.0.0.1:$(cat "$dir/silent.port")"
    echo "silent $source_origin"
  fi
  if [ -n "$direct" ]; then
    mkdir -p "$dir/direct"
    sed -e "s#@SITE@#$site#g" -e "s#@SOURCE@#$source_origin#g" -e "s#@CDN@#127.0.0.1:$port#g" \
      -e "s#@LOADER_MD5@#$loader_md5#g" "$here/direct-loader.lua" > "$dir/direct/launcher.lua"
  fi
  ;;
stop)
  for pidfile in "$dir/silent.pid" "$dir/silent-first.pid"; do
    if [ -f "$pidfile" ]; then kill "$(cat "$pidfile")" 2>/dev/null || true; rm -f "$pidfile"; fi
  done
  if [ -f "$dir/nginx.pid" ]; then
    kill "$(cat "$dir/nginx.pid")" 2>/dev/null || true
    i=0; while [ -f "$dir/nginx.pid" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done
  fi
  ;;
*) echo "$usage" >&2; exit 2 ;;
esac
