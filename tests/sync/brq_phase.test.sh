#!/usr/bin/env bash
# Three brq-nodes, each in its own network namespace, joined through a bridge by veth pairs:
# they must end in one session with one tempo, and from 4 s after all have joined their beat
# phases must agree with a 99th percentile under 1 ms. Prints the measured figures.
#
#   bash tests/sync/brq_phase.test.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: $0 BUILD_DIR}"
node="$build/brq-node"
[[ -x "$node" ]] || { echo "brq-node is not built in $build"; exit 1; }

if ! command -v ip >/dev/null; then
    echo "SKIPPED: ip (iproute2) is not installed"
    exit 0
fi

tag="brq$$"
hub="$tag-hub"
names=(a b c)
work="$(mktemp -d)"
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for n in "${names[@]}"; do ip netns del "$tag-$n" 2>/dev/null || true; done
    ip netns del "$hub" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if ! ip netns add "$hub" 2>/dev/null; then
    echo "SKIPPED: network namespaces are not available here (needs CAP_SYS_ADMIN)"
    exit 0
fi
ip -n "$hub" link add br0 type bridge mcast_snooping 0
ip -n "$hub" link set br0 up
ip -n "$hub" link set lo up

i=1
for n in "${names[@]}"; do
    ns="$tag-$n"
    ip netns add "$ns"
    ip -n "$hub" link add "p$n" type veth peer name eth0 netns "$ns"
    ip -n "$hub" link set "p$n" master br0 up
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "10.77.0.$i/24" dev eth0
    ip -n "$ns" link set eth0 up multicast on
    ip -n "$ns" route add 224.0.0.0/4 dev eth0
    i=$((i + 1))
done

seconds=9
tempo=(120 131 97)
for k in 0 1 2; do
    n="${names[$k]}"
    ip netns exec "$tag-$n" "$node" --name "node $n" --tempo "${tempo[$k]}" --seconds "$seconds" >"$work/$n.txt" &
    pids+=($!)
    sleep 0.2
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
pids=()
[[ $status -eq 0 ]] || { echo "a brq-node failed"; exit 1; }

# Each line: t_us tempo beat beatTime peers. A node's beat at t is beat + (t - beatTime) * tempo / 60e6.
want=$(( ${#names[@]} - 1 ))
joined=0
for n in "${names[@]}"; do
    first=$(awk -v want="$want" '$5 == want { print $1; exit }' "$work/$n.txt")
    [[ -n "$first" ]] || { echo "FAIL: node $n never saw all $want peers"; exit 1; }
    (( first > joined )) && joined=$first
done
from=$(( joined + 4000000 ))

# The phase error of every later line of the other nodes against node a's timeline at that moment.
for n in "${names[@]:1}"; do
    awk -v from="$from" '
        FNR == NR { t[NR] = $1; tempo[NR] = $2; beat[NR] = $3; bt[NR] = $4; count = NR; next }
        $1 >= from {
            while (k < count && t[k + 1] <= $1) k++
            if (k == 0) next
            d = ($3 + ($1 - $4) * $2 / 60e6) - (beat[k] + ($1 - bt[k]) * tempo[k] / 60e6)
            d -= int(d + (d < 0 ? -0.5 : 0.5))
            if (d < 0) d = -d
            printf "%.6f\n", d * 60000 / tempo[k]
            if ($2 != tempo[k]) { printf "tempo %s %s\n", $2, tempo[k] > "/dev/stderr" }
        }' "$work/a.txt" "$work/$n.txt"
done 2>"$work/tempi.txt" | sort -g >"$work/errors.txt"

if [[ -s "$work/tempi.txt" ]]; then
    echo "FAIL: the tempi differ: $(sort -u "$work/tempi.txt" | head -3 | tr '\n' ' ')"
    exit 1
fi
samples=$(wc -l <"$work/errors.txt")
(( samples >= 200 )) || { echo "FAIL: only $samples samples after the settling time"; exit 1; }
p50=$(sed -n "$(( samples / 2 + 1 ))p" "$work/errors.txt")
p99=$(sed -n "$(( (samples - 1) * 99 / 100 + 1 ))p" "$work/errors.txt")
max=$(tail -n 1 "$work/errors.txt")
echo "phase agreement over $samples samples from 4 s after joining: p50 $p50 ms, p99 $p99 ms, max $max ms"
if awk -v p="$p99" 'BEGIN { exit !(p < 1.0) }'; then
    echo "PASS"
else
    echo "FAIL: p99 phase error is 1 ms or more"
    exit 1
fi
