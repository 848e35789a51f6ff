#!/usr/bin/env python3
"""100 pop-ups with the EMS medium over a 256 KB foreground (the series is
described in qvload_runs.PopupSeriesTest)."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import qvload_runs as q  # noqa: E402


class PopupsTest(q.PopupSeriesTest):
    MEDIUM = "EMS"
    FREEDOS_SETUPS = q.MEDIUM_SETUPS[MEDIUM]


if __name__ == "__main__":
    q.harness.main()
