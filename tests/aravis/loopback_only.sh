#!/bin/sh
# Runs a test that talks GigE Vision inside a network namespace of its own
# that holds nothing but loopback: Aravis's discovery broadcasts on every
# interface it sees, and here it sees only 127.0.0.1.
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
exec "$@"
