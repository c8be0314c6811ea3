# Sourced by the benchmarks: N generated pages, each on a host of its own
# (127.0.0.2, 127.0.0.3, ...: every page a site of its own with a renderer
# of its own, as in a real bookmark folder), served by nginx from $WORK, and
# a link file for each in $WORK/links. Sets PORT and SERVER (nginx's pid);
# the caller kills SERVER when done. With SNAPGLYPH_BENCH_SITES=S the pages
# are spread over S sites as a bookmark folder has them, with a long tail
# (Zipf: the k-th site has about 1/k of the first one's pages, at least one;
# what rounding leaves goes to the first).
host() { echo "127.0.$(($1 / 200)).$(($1 % 200 + 2))"; }

# The site (1 to S) of each page 1 to N, in SITE_OF.
long_tail_sites() {
  local page=1 site size
  SITE_OF=()
  while read -r site size; do
    for _ in $(seq 1 "$size"); do SITE_OF[$page]=$site; page=$((page + 1)); done
  done < <(awk -v n="$1" -v s="$2" 'BEGIN {
    for (k = 1; k <= s; k++) h += 1 / k
    for (k = 1; k <= s; k++) { size[k] = int(n / (k * h) + 0.5); if (size[k] < 1) size[k] = 1; total += size[k] }
    size[1] += n - total
    for (k = 1; k <= s; k++) print k, size[k] }')
}

make_hosts_site() {
  local root=$1 n=$2 i hue
  mkdir -p "$WORK/links" "$WORK/site" "$WORK/nginx/tmp"
  cp "$root"/demo/site/*.png "$root"/demo/site/*.ico "$WORK/site/"
  for i in $(seq 1 "$n"); do
    hue=$(( (i * 37) % 360 ))
    cat >"$WORK/site/page$i.html" <<HTML
<!DOCTYPE html><html><head><meta charset="utf-8"><title>Page $i</title>
<link rel="icon" href="sunrise.png"></head>
<body style="margin:0;font-family:'DejaVu Sans';background:hsl($hue,60%,85%)">
<h1 style="padding:20px">Benchmark page $i</h1>
<p style="padding:0 20px;font-size:20px">Some text for the layout to work on, repeated a few
times so the page has paragraphs. Some text for the layout to work on.</p>
<img src="harbour.png?$i" width="200"><img src="sunrise.png?$i" width="200">
<img src="garden.ico?$i" width="120"></body></html>
HTML
  done
  PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  {
    echo "daemon off; master_process off; worker_processes 1; pid $WORK/nginx/pid;"
    echo "error_log $WORK/nginx/error.log; events { worker_connections 4096; }"
    echo "http { access_log off; types { text/html html; image/png png; image/x-icon ico; }"
    for t in client_body proxy fastcgi uwsgi scgi; do echo "  ${t}_temp_path $WORK/nginx/tmp;"; done
    echo "  server { root $WORK/site;"
    for i in $(seq 1 "$n"); do echo "    listen $(host "$i"):$PORT;"; done
    echo "  } }"
  } >"$WORK/nginx/nginx.conf"
  ${NGINX_PREFIX:-} /usr/sbin/nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" &
  SERVER=$!
  for _ in $(seq 100); do curl -s -o /dev/null "http://$(host 1):$PORT/page1.html" && break; sleep 0.05; done
  local sites=${SNAPGLYPH_BENCH_SITES:-0}
  [ "$sites" -gt 0 ] && long_tail_sites "$n" "$sites"
  for i in $(seq 1 "$n"); do
    printf '<?xml version="1.0"?><plist version="1.0"><dict><key>URL</key><string>http://%s:%s/page%s.html</string></dict></plist>\n' \
      "$(host "${SITE_OF[$i]:-$i}")" "$PORT" "$i" >"$WORK/links/p$i.webloc"
  done
}
