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

python3 - "$work" "${names[@]}" <<'EOF'
import bisect, sys

work, names = sys.argv[1], sys.argv[2:]
nodes = {}
for n in names:
    rows = []
    with open(f"{work}/{n}.txt") as f:
        for line in f:
            t, tempo, beat, bt, peers = line.split()
            rows.append((int(t), float(tempo), float(beat), int(bt), int(peers)))
    nodes[n] = rows

want = len(names) - 1
joined = []
for n, rows in nodes.items():
    first = next((r[0] for r in rows if r[4] == want), None)
    if first is None:
        print(f"FAIL: node {n} never saw all {want} peers")
        sys.exit(1)
    joined.append(first)
start = max(joined) + 4_000_000

ref = nodes[names[0]]
ref_times = [r[0] for r in ref]

def beat_at(row, t):
    return row[2] + (t - row[3]) * row[1] / 60e6

errors, tempos = [], set()
for n in names[1:]:
    for row in nodes[n]:
        t = row[0]
        if t < start:
            continue
        k = bisect.bisect_right(ref_times, t) - 1
        if k < 0:
            continue
        r = ref[k]
        tempos.add((row[1], r[1]))
        d = beat_at(row, t) - beat_at(r, t)
        d -= round(d)  # phase, not beat count
        errors.append(abs(d) * 60_000.0 / r[1])

if len(errors) < 200:
    print(f"FAIL: only {len(errors)} samples after the settling time")
    sys.exit(1)
errors.sort()
p99 = errors[int(0.99 * (len(errors) - 1))]
print(f"phase agreement over {len(errors)} samples from 4 s after joining: "
      f"p50 {errors[len(errors) // 2]:.4f} ms, p99 {p99:.4f} ms, max {errors[-1]:.4f} ms")
if any(a != b for a, b in tempos):
    print(f"FAIL: tempi differ: {sorted(tempos)}")
    sys.exit(1)
if p99 >= 1.0:
    print("FAIL: p99 phase error is 1 ms or more")
    sys.exit(1)
print("PASS")
EOF
