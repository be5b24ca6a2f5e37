#!/usr/bin/env bash
# A private single-node cluster for the cluster tests and benchmarks: its own munge key and
# socket, its own configuration, state, logs and ports under DIR, the daemons started directly
# (no service manager) and nothing of the machine's own setup touched.
#   slurm-fixture.sh start DIR   |   slurm-fixture.sh stop DIR
# After start, DIR/env holds the variables a client needs (source it: SLURM_CONF).
# Exit status of start: 0 the node is idle and takes jobs; 3 the cluster cannot run on this
# machine (the reason on the last line of standard error); anything else, a fault of this script.
set -uo pipefail
action=${1:?start or stop}
dir=${2:?folder}
dir=$(mkdir -p "$dir" && cd "$dir" && pwd)

# Ends the daemons of this folder only, by the process numbers they wrote.
stop() {
  if [ -f "$dir/etc/slurm.conf" ]; then
    SLURM_CONF="$dir/etc/slurm.conf" timeout 10 scontrol shutdown >/dev/null 2>&1 || true
  fi
  local pidfile pid
  for pidfile in "$dir/run/slurmd.pid" "$dir/run/slurmctld.pid" "$dir/run/munged.pid"; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile" 2>/dev/null)
    [ -n "$pid" ] || continue
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; kill "$pid" 2>/dev/null; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$pidfile"
  done
}

cannot() { echo "slurm-fixture: $*" >&2; stop; exit 3; }

if [ "$action" = stop ]; then
  stop
  exit 0
fi
[ "$action" = start ] || { echo "slurm-fixture: start or stop, not '$action'" >&2; exit 2; }

for tool in mungekey munged slurmctld slurmd sbatch sinfo scontrol; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
    cannot "$tool is not installed (Debian packages slurm-wlm and munge)"
done
export PATH="$PATH:/usr/sbin"
[ "$(id -u)" -eq 0 ] || cannot "the private cluster runs its daemons as root; this is user $(id -un)"

stop
rm -rf "$dir"/{etc,run,state,spool,log,munge}
mkdir -p "$dir"/{etc,run,state,spool,log}
# munged refuses a socket folder others may write to, and clients must reach the socket. A Unix
# socket path is short: a long build folder gets its socket folder in /tmp, named in DIR.
sockdir="$dir/munge"
if [ ${#sockdir} -gt 80 ]; then
  sockdir=$(mktemp -d /tmp/dravik-munge.XXXXXX)
  ln -s "$sockdir" "$dir/munge"
else
  mkdir -p "$sockdir"
fi
chmod 755 "$dir" "$sockdir"
chmod 700 "$dir/etc" "$dir/state" "$dir/spool" "$dir/log" "$dir/run"
socket="$sockdir/munge.sock"

mungekey --create --keyfile="$dir/etc/munge.key" >/dev/null 2>&1 || cannot "mungekey cannot create a key"
chmod 600 "$dir/etc/munge.key"
munged -F --force --socket="$socket" --key-file="$dir/etc/munge.key" --pid-file="$dir/run/munged.pid" \
  --log-file="$dir/log/munged.log" --seed-file="$dir/state/munge.seed" </dev/null >>"$dir/log/munged.out" 2>&1 &
echo $! >"$dir/run/munged.pid"
for _ in $(seq 1 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || cannot "munged did not start: $(tail -n 3 "$dir/log/munged.out" "$dir/log/munged.log" 2>/dev/null | tr '\n' ' ')"

# Two free TCP ports: tried at random in a range of its own, each one refused when listened on.
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 20000))
    [ "$p" != "${1:-}" ] || continue
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return 0; }
  done
  return 1
}
ctlport=$(free_port) || cannot "no free port"
nodeport=$(free_port "$ctlport") || cannot "no free port"
cpus=$(nproc)
memory=$(( $(awk '/^MemTotal:/ { print $2 }' /proc/meminfo) / 1024 / 2 ))

cat >"$dir/etc/slurm.conf" <<CONF
ClusterName=dravik-test
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctlport
SlurmdPort=$nodeport
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/pgid
TaskPlugin=task/affinity
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SlurmdTimeout=60
# sbatch --wait polls every 2 s only while MinJobAge/2 is not above 2 s (else every 8, then 32 s).
MinJobAge=5
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=local Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
cat >"$dir/env" <<ENV
export SLURM_CONF=$dir/etc/slurm.conf
ENV
export SLURM_CONF="$dir/etc/slurm.conf"

slurmctld -D -i -f "$SLURM_CONF" </dev/null >>"$dir/log/slurmctld.out" 2>&1 &
echo $! >"$dir/run/slurmctld.pid"
slurmd -D -N localhost -f "$SLURM_CONF" </dev/null >>"$dir/log/slurmd.out" 2>&1 &
echo $! >"$dir/run/slurmd.pid"

# Ready when the node is idle; a deadline instead of hanging a test run.
state=
for _ in $(seq 1 150); do
  state=$(timeout 5 sinfo -h -N -n localhost -o '%t' 2>/dev/null | head -n 1)
  [ "$state" = idle ] && break
  kill -0 "$(cat "$dir/run/slurmctld.pid")" 2>/dev/null || break
  kill -0 "$(cat "$dir/run/slurmd.pid")" 2>/dev/null || break
  sleep 0.2
done
if [ "$state" != idle ]; then
  tail -n 5 "$dir"/log/slurmctld.log "$dir"/log/slurmd.log "$dir"/log/*.out >&2 2>/dev/null
  cannot "the node did not become idle (state '${state:-none}'; logs in $dir/log)"
fi
echo "slurm-fixture: node localhost idle, $cpus CPUs, ports $ctlport/$nodeport, SLURM_CONF=$SLURM_CONF"
