#!/usr/bin/env python3
"""For the build: the machine runs each end-to-end test file makes, one line
per file: its path, a tab, and its labels ("dosbox", "freedos/none",
"freedos/himemx", ...) separated by blanks, or "plain" for a file whose
tests run no DOS machine (plain unittest cases). Each file is imported (its
tests are not run). A file that cannot be imported is listed with both
machines' default runs, so that running it shows the fault."""

import importlib.util
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.dont_write_bytecode = True
import harness  # noqa: E402

DEFAULT_RUNS = ["dosbox", "freedos/none"]


def runs_of(path: Path) -> list:
    name = "qv_listed_" + "_".join(path.with_suffix("").parts[-2:])
    loader_spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(loader_spec)
    saved = list(sys.path)
    loaded = set(sys.modules)
    # As when run: the file's own folder first, for the helpers beside it.
    sys.path.insert(0, str(path.resolve().parent))
    try:
        loader_spec.loader.exec_module(module)
    except Exception as error:  # noqa: BLE001 - reported, and run as a test later
        print(f"list_runs: {path}: {type(error).__name__}: {error}", file=sys.stderr)
        return DEFAULT_RUNS
    finally:
        sys.path[:] = saved
        # Helpers of one folder must not stand in for another's namesakes.
        for added in set(sys.modules) - loaded - {"harness", "freedos"}:
            del sys.modules[added]
    runs = sorted(set(harness.file_runs(module)), key=lambda r: (r != "dosbox", r))
    return runs or ["plain"]


def main() -> None:
    for arg in sys.argv[1:]:
        print(f"{arg}\t{' '.join(runs_of(Path(arg)))}")


if __name__ == "__main__":
    main()
