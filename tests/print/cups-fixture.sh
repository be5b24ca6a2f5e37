#!/usr/bin/env bash
# A private print server for the printing tests: its own configuration, spool and socket under DIR,
# two queues that write PDF files (DravikFile first, DravikPhoto second and the default), and no
# change to the machine's own printers.
#   cups-fixture.sh start DIR   |   cups-fixture.sh stop DIR
set -euo pipefail
action=${1:?start or stop}
dir=${2:?folder}
export CUPS_SERVER="$dir/cups.sock"

stop() {
  pkill -f -- "$dir/conf/cupsd.conf" 2>/dev/null || true
}

if [ "$action" = stop ]; then
  stop
  exit 0
fi

for tool in /usr/sbin/cupsd lpadmin lpstat; do
  command -v "$tool" >/dev/null || { echo "cups-fixture: $tool is missing (install cups and cups-client)" >&2; exit 1; }
done
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -f "$ppd" ] || { echo "cups-fixture: $ppd is missing (install cups-filters)" >&2; exit 1; }

stop
rm -rf "$dir"
mkdir -p "$dir"/{conf,spool,cache,state,log,out}
# The scheduler drops to the lp account: it must reach the socket folder and write the outputs.
chmod 755 "$dir"
chmod 777 "$dir/spool" "$dir/out"
cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
User lp
Group lp
Sandboxing relaxed
CONF
# Without -f the scheduler detaches once it is ready, holding none of the caller's streams.
/usr/sbin/cupsd -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1
for _ in $(seq 1 100); do
  [ -S "$dir/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
lpstat -r >/dev/null 2>&1 || { echo "cups-fixture: the scheduler did not start" >&2; cat "$dir/log/"* >&2; exit 1; }
lpadmin -p DravikFile -E -v "file://$dir/out/DravikFile.pdf" -P "$ppd" 2>/dev/null
lpadmin -p DravikPhoto -E -v "file://$dir/out/DravikPhoto.pdf" -P "$ppd" 2>/dev/null
lpadmin -d DravikPhoto
lpstat -p -d
