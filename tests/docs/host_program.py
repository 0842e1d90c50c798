"""The docs tests' one way to ask the code itself: a small program compiled for the
host with one platform-free unit of the product, run once, its output returned."""

import os
import subprocess
import tempfile


def run_host_program(source, program, unit):
    """Compiles `program` (C++ text) with the unit `unit` (a path below `source`)
    and returns what it prints."""
    with tempfile.TemporaryDirectory() as work:
        main_cpp = os.path.join(work, "program.cpp")
        with open(main_cpp, "w") as f:
            f.write(program)
        exe = os.path.join(work, "program")
        subprocess.run(["g++", "-std=c++17", "-Wall", "-Werror", "-I", source, main_cpp,
                        os.path.join(source, unit), "-o", exe], check=True)
        return subprocess.run([exe], capture_output=True, text=True, check=True).stdout
