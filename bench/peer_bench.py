#!/usr/bin/python3
"""The installer against the installers a user would pick instead, in one run.

  /usr/bin/python3 bench/peer_bench.py [--runs 7] [--parts silent,small,source,anatomy,wizard]
                                       [--no-build]

Builds everything it runs under build/bench/ (the installer at three payload sizes,
and for each payload the peers of bench/peers/: NSIS stored, zlib and lzma, an MSI,
the raw-write floor), runs the parts asked for and writes bench/results/peers.md,
peers.json and peers.png. Not a test: ./scripts/test never runs it. The code is the
package bench/peerbench/; bench/README.md says what each part measures.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from peerbench.main import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
