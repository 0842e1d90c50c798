"""The installer against the installers a user would pick instead (bench/README.md).

  common        places, logging, packages, /proc
  builds        payloads, the installer's builds, the peers (bench/peers/build_peers.py)
  contenders    how each contender is placed, reset, run and checked
  measurements  the timed silent runs and the source of a write
  anatomy       perf's view of one silent run
  wizard_bench  the interactive installer's start and idle CPU
  report        tables, targets, plot
  main          the run
"""
