#!/usr/bin/env bash
# phonebook-web's figures at 4 million lines (or the sizes given), with wrk over keep-alive
# connections, each beside its peer or floor measured in the same run, in pairs A B A B:
#  - an exact phone from the API beside Debian's nginx serving the same bytes as a static file,
#    both on the same number of threads;
#  - a name search's first page beside the rate the machine could reach by the search alone: its
#    hardware threads divided by the time of that search in one process (phonebook_web_search);
#    and beside the rate of that search run in one process a hardware thread at once;
#  - the p99 latency under that load beside the search alone;
#  - the server's peak memory beside the two files (Address.dbd, Address.dbn) plus its own start
#    (the peak of the server on an empty city); and what it holds after each kind of request;
#  - a new client's search with 1,000 idle keep-alive connections and 100 clients sending their
#    headers a byte a second held open.
# Every server listens on 127.0.0.1 on a free port and every run is bounded in time. The tables go
# to stdout and build-bench/bench-web.md.
#
#   scripts/bench-web.sh [lines ...]          default: 4000000
#   BENCH_PAIRS=9 BENCH_SECONDS=5 BENCH_THREADS=4 scripts/bench-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build bench

build="build-bench"
pairs=${BENCH_PAIRS:-5}
seconds=${BENCH_SECONDS:-3}
threads=${BENCH_THREADS:-4}
jobs=${JOBS:-4}
mkdir -p "$build"
if ! { cmake --preset bench && cmake --build --preset bench -j"$jobs" --target phonebook-web phonebook-cli \
  phonebook_web_search; } >"$build/bench-web-build.log" 2>&1; then
  cat "$build/bench-web-build.log" >&2
  exit 1
fi
web=$build/web/phonebook-web
cli=$build/cli/phonebook-cli
search=$build/bench/phonebook_web_search
work=${BENCH_DATA:-$build/bench-data}
results=$build/bench-web.md
lines=("$@")
if [ "${#lines[@]}" -eq 0 ]; then lines=(4000000); fi
scratch=$(mktemp -d)
# nginx's workers run as nobody where the script runs as root: the file they serve must be theirs
# to read.
chmod 755 "$scratch"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Starts phonebook-web on DIR with THREADS; sets port and pid.
start_web() {
  port=$(free_port)
  "$web" --listen "127.0.0.1:$port" --threads "$2" "$1" 2>"$scratch/web-$port.log" >/dev/null &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 600); do
    grep -q "on http://" "$scratch/web-$port.log" && return 0
    sleep 0.1
  done
  cat "$scratch/web-$port.log" >&2
  exit 1
}
# Requests a second and the p99 in ms of one wrk run on URL with CONNECTIONS. wrk opens the
# connections a thread times its threads, the rest left out: its threads are as many as divide the
# connections, up to $threads.
wrk_run() {
  local t=$threads
  while [ $(($2 % t)) -ne 0 ]; do t=$((t - 1)); done
  wrk -t"$t" -c"$2" -d"${seconds}s" --latency "$1" >"$scratch/wrk.txt"
  if grep -q "Non-2xx" "$scratch/wrk.txt"; then cat "$scratch/wrk.txt" >&2; exit 1; fi
  rate=$(awk '/^Requests\/sec:/ {print $2}' "$scratch/wrk.txt")
  p99=$(awk '$1 == "99%" {v = $2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) sub(/ms$/, "", v); else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000} print v}' "$scratch/wrk.txt")
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
mb() { awk -v k="$1" 'BEGIN {printf "%.0f", k / 1024}'; }

# The tables to the results file too; everything below runs in this shell, so that the servers it
# starts are the ones the trap stops.
exec > >(tee "$results")
{
  echo "## phonebook-web"
  echo
  echo "- $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs; $(nginx -v 2>&1); $(wrk -v 2>&1 | head -n 1 | cut -d' ' -f1-2)"
  echo "- $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), $pairs pairs of ${seconds} s runs, the exact phone's server and nginx on $threads threads, the name search's server on $(nproc) and as many connections, wrk on $threads (on as many as divide the connections), load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for n in "${lines[@]}"; do
    dir=$work/city-$n
    if [ ! -f "$dir/Address.dbd" ] || [ "$(stat -L -c %s "$dir/Address.dbd")" -ne $((n * 24)) ]; then
      rm -rf "$dir"
      "$cli" sample --out "$dir" --records "$n" --seed 1 >/dev/null
    fi
    start_web "$dir" "$threads"
    base=http://127.0.0.1:$port
    # An exact phone of the middle of the file, and a rare surname's first page; its street and
    # house for the searches by address below.
    IFS=$'\t' read -r phone name street house _ < <("$cli" find --dir "$dir" --phone 0 | sed -n "$((n / 2))p")
    name=${name%% *}
    name_query=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.urlencode({"name": sys.argv[1]}))' "$name")

    # nginx serving the API's answer as a file, the same bytes with the same headers' weight.
    mkdir -p "$scratch/nginx/www"
    curl -sf "$base/api/v1/find?phone=$phone" >"$scratch/nginx/www/find"
    chmod -R a+rX "$scratch/nginx"
    nginx_port=$(free_port)
    temp=""
    for kind in client_body proxy fastcgi uwsgi scgi; do temp+="${kind}_temp_path $scratch/nginx/$kind; "; done
    cat >"$scratch/nginx/nginx.conf" <<CONF
worker_processes $threads;
pid $scratch/nginx/nginx.pid;
error_log $scratch/nginx/error.log;
events { worker_connections 4096; }
http {
    access_log off; $temp
    keepalive_requests 100000000;
    server { listen 127.0.0.1:$nginx_port; root $scratch/nginx/www; default_type application/json; }
}
CONF
    nginx -p "$scratch/nginx" -e "$scratch/nginx/error.log" -c "$scratch/nginx/nginx.conf" -g "daemon off;" &
    pids+=($!)
    sleep 0.5

    : >"$scratch/phone.txt"
    wrk_run "$base/api/v1/find?phone=$phone" 64
    for _ in $(seq "$pairs"); do
      wrk_run "$base/api/v1/find?phone=$phone" 64
      a=$rate
      wrk_run "http://127.0.0.1:$nginx_port/find" 64
      echo "$a $rate" >>"$scratch/phone.txt"
    done
    # What the server holds once it has answered them: the pages of the phone's binary search.
    phone_rss=$(rss_kb "$pid")
    phone_hwm=$(hwm_kb "$pid")
    phone_ratio=$(awk '{print $1 / $2}' "$scratch/phone.txt" | median)
    phone_rate=$(awk '{print $1}' "$scratch/phone.txt" | median)
    nginx_rate=$(awk '{print $2}' "$scratch/phone.txt" | median)

    # The search alone may use every hardware thread: so may the server, one connection each.
    cores=$(nproc)
    start_web "$dir" "$cores"
    web_port=$port
    web_pid=$pid
    base=http://127.0.0.1:$web_port
    # The load's own peak, before any request.
    loaded_rss=$(rss_kb "$web_pid")
    loaded_hwm=$(hwm_kb "$web_pid")
    : >"$scratch/name.txt"
    for _ in $(seq "$pairs"); do
      read -r alone matches cores runs_bytes < <("$search" "$dir" "$name_query" 5)
      wrk_run "$base/api/v1/find?$name_query" "$cores"
      # The same search in as many processes at once as there are hardware threads: what the
      # machine gives when all its threads search, with no server, beside which the server's part
      # is seen apart from the machine's.
      searches=()
      for k in $(seq "$cores"); do
        "$search" "$dir" "$name_query" 1500 >"$scratch/together-$k.txt" &
        searches+=($!)
      done
      wait "${searches[@]}"
      together=$(cat "$scratch"/together-*.txt | awk '{r += 1000 / $1} END {print r}')
      echo "$rate $p99 $alone $cores $together" >>"$scratch/name.txt"
    done
    name_ratio=$(awk '{print $1 / ($4 * 1000 / $3)}' "$scratch/name.txt" | median)
    p99_ratio=$(awk '{print $2 / $3}' "$scratch/name.txt" | median)
    name_rate=$(awk '{print $1}' "$scratch/name.txt" | median)
    alone_ms=$(awk '{print $3}' "$scratch/name.txt" | median)
    together_rate=$(awk '{print $5}' "$scratch/name.txt" | median)
    together_ratio=$(awk '{print $1 / $5}' "$scratch/name.txt" | median)
    p99_ms=$(awk '{print $2}' "$scratch/name.txt" | median)

    # The memory before the crowd below, whose connections each take their request's room.
    peak=$(hwm_kb "$web_pid")
    name_rss=$(rss_kb "$web_pid")
    crowd=$(python3 - "$web_port" "$name_query" <<'PY'
import resource, socket, sys, threading, time, http.client
port, query = int(sys.argv[1]), sys.argv[2]
hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
idle = []
for _ in range(1000):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
    idle.append(s)
for s in idle:
    s.recv(4096)
slow = [socket.create_connection(("127.0.0.1", port), timeout=30) for _ in range(100)]
stop = threading.Event()
def drip():
    line = b"GET /healthz HTTP/1.1\r\nHost: slow\r\nX-Pad: " + b"x" * 40
    for k in range(len(line)):
        if stop.wait(1.0):
            return
        for s in slow:
            s.sendall(line[k:k + 1])
t = threading.Thread(target=drip)
t.start()
times = []
try:
    time.sleep(2)
    for _ in range(5):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        began = time.monotonic()
        c.request("GET", "/api/v1/find?" + query)
        r = c.getresponse()
        r.read()
        times.append(time.monotonic() - began)
        assert r.status == 200
        c.close()
        time.sleep(0.5)
finally:
    stop.set()
    t.join()
times.sort()
print(f"{times[len(times) // 2] * 1000:.1f}")
PY
)
    crowd_peak=$(hwm_kb "$web_pid")
    # Other kinds of request, each on a server of its own, asked five times: a request that walks
    # an order, or reads rows all over the records, brings those pages into the server, and they
    # stay there (the page cache's pages, counted in every process that maps them).
    edition=$(curl -sf "$base/healthz" | python3 -c 'import json, sys; print(json.load(sys.stdin)["edition"])')
    address_query=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.urlencode({"street": sys.argv[1], "house": sys.argv[2]}))' "$street" "$house")
    kinds=(
      "the name search's page from match 5,500, in the order by name|$name_query&order=name&cursor=$edition-5500"
      "the same in the order by address|$name_query&order=address&cursor=$edition-5500"
      "a search by street and house (a walk of every record)|$address_query"
      "the same in the order by address|$address_query&order=address"
    )
    : >"$scratch/kinds.txt"
    for kind in "${kinds[@]}"; do
      start_web "$dir" "$cores"
      for _ in 1 2 3 4 5; do curl -sf "http://127.0.0.1:$port/api/v1/find?${kind#*|}" >/dev/null; done
      echo "${kind%%|*}|$(rss_kb "$pid")|$(hwm_kb "$pid")" >>"$scratch/kinds.txt"
      kill "$pid"
    done
    files=$(($(stat -L -c %s "$dir/Address.dbd") + $(stat -L -c %s "$dir/Address.dbn")))
    # The two orders are held as read, as find --order reads them.
    orders=$(($(stat -L -c %s "$dir/Address.iad") + $(stat -L -c %s "$dir/Address.ina")))
    mkdir -p "$scratch/empty"
    "$cli" sample --out "$scratch/empty" --records 0 >/dev/null
    start_web "$scratch/empty" "$cores"
    curl -sf "http://127.0.0.1:$port/api/v1/find?phone=0" >/dev/null
    own=$(hwm_kb "$pid")
    memory_ratio=$(awk -v p="$peak" -v f="$files" -v o="$own" 'BEGIN {print p * 1024 / (f + o * 1024)}')
    memory_orders=$(awk -v p="$peak" -v f="$((files + orders))" -v o="$own" 'BEGIN {print p * 1024 / (f + o * 1024)}')

    echo
    echo "## $n lines"
    echo
    echo "| figure | phonebook-web | beside | ratio | bound |"
    echo "|---|---|---|---|---|"
    printf '| exact phone, requests/s (API, keep-alive, 64 connections) | %.0f | %.0f (nginx, the same bytes as a static file) | %.2f | at least 0.5 |\n' \
      "$phone_rate" "$nginx_rate" "$phone_ratio"
    printf '| name search first page (%s, %s matches), requests/s | %.0f | %.0f (%s hardware threads / %.2f ms, the search alone) | %.2f | at least 0.8 |\n' \
      "$name" "$matches" "$name_rate" "$(awk -v c="$cores" -v t="$alone_ms" 'BEGIN {print c * 1000 / t}')" "$cores" "$alone_ms" "$name_ratio"
    printf '| the same, beside the search alone in %s processes at once, requests/s | %.0f | %.0f | %.2f | |\n' \
      "$cores" "$name_rate" "$together_rate" "$together_ratio"
    printf '| p99 latency under that load, ms | %.1f | %.2f (the search alone) | %.1f | at most 3 |\n' "$p99_ms" "$alone_ms" "$p99_ratio"
    printf '| the name search'"'"'s runs beside the orders, MB | %.1f | %.0f (Address.dbd and Address.dbn) | %.3f | |\n' \
      "$(awk -v b="$runs_bytes" 'BEGIN {print b / 1048576}')" "$(awk -v f="$files" 'BEGIN {print f / 1048576}')" \
      "$(awk -v b="$runs_bytes" -v f="$files" 'BEGIN {print b / f}')"
    printf '| peak memory, MB | %.0f | %.0f (Address.dbd and Address.dbn) + %.0f (its own start) | %.2f | at most 1 |\n' \
      "$(awk -v p="$peak" 'BEGIN {print p / 1024}')" "$(awk -v f="$files" 'BEGIN {print f / 1048576}')" \
      "$(awk -v o="$own" 'BEGIN {print o / 1024}')" "$memory_ratio"
    printf '| the same | | %.0f (the four files, the orders as read) + %.0f | %.2f | |\n' \
      "$(awk -v f="$((files + orders))" 'BEGIN {print f / 1048576}')" "$(awk -v o="$own" 'BEGIN {print o / 1024}')" \
      "$memory_orders"
    printf '| peak memory with the 1,100 connections below, MB | %.0f | %.0f before them | %.2f | |\n' \
      "$(awk -v p="$crowd_peak" 'BEGIN {print p / 1024}')" "$(awk -v p="$peak" 'BEGIN {print p / 1024}')" \
      "$(awk -v a="$crowd_peak" -v b="$peak" 'BEGIN {print a / b}')"
    printf '| a new client'"'"'s search beside 1,000 idle and 100 slow connections, ms (median of 5) | %s | 1,000 ms | %.3f | below 1 |\n' \
      "$crowd" "$(awk -v c="$crowd" 'BEGIN {print c / 1000}')"
    echo
    echo "What the server holds (VmRSS) after each kind of request, and its peak (VmHWM), MB, beside the"
    echo "two files and its own start, $(mb $(((files / 1024) + own))) MB:"
    echo
    echo "| after | held | peak |"
    echo "|---|---|---|"
    echo "| the load, before any request | $(mb "$loaded_rss") | $(mb "$loaded_hwm") |"
    echo "| the name search's first page (the runs above) | $(mb "$name_rss") | $(mb "$peak") |"
    echo "| an exact phone (the runs above, the server on $threads threads) | $(mb "$phone_rss") | $(mb "$phone_hwm") |"
    while IFS='|' read -r what held top; do
      echo "| $what | $(mb "$held") | $(mb "$top") |"
    done <"$scratch/kinds.txt"
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    pids=()
  done
}
