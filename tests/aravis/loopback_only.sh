#!/bin/sh
# Runs a test that talks GigE Vision inside a network namespace of its own
# that holds nothing but loopback: Aravis's discovery broadcasts on every
# interface it sees, and here it sees only loopback. Loopback gets a second
# address, 127.0.0.2, for a second camera (a simulator listens on one
# address of its own).
# Exit 77 (skipped) when such a namespace cannot be made, e.g. without root.
if [ "$ORV_LOOPBACK_ONLY" != 1 ]; then
    if ! unshare --net true 2>/dev/null; then
        echo "SKIP: no network namespace of our own (unshare --net needs root)"
        exit 77
    fi
    ORV_LOOPBACK_ONLY=1 exec unshare --net "$0" "$@"
fi
if ! ip link set lo up; then
    echo "SKIP: loopback cannot be brought up in the namespace"
    exit 77
fi
# Without it only the tests of two cameras skip, each saying why.
ip addr add 127.0.0.2/8 dev lo || echo "loopback has no second address: a second camera cannot start"
exec "$@"
