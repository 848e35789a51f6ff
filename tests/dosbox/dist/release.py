"""Where the package tests find the release of `make dist`: $QV_DIST, else
<repo>/build/dist. A missing file is an error, never a skip."""

import os
import subprocess
import tempfile
from pathlib import Path
from typing import Dict

import harness

REPO = Path(__file__).resolve().parents[3]
ZIP_NAME = "QVTOOLS.ZIP"
IMAGE_NAME = "QVTOOLS.IMG"


def dist_file(name: str) -> Path:
    env = os.environ.get("QV_DIST")
    path = (Path(env) if env else REPO / "build" / "dist") / name
    if not path.is_file():
        raise harness.HarnessError(f"{path} not found: build the release first (make dist)")
    return path


def image_files(image: Path) -> Dict[str, bytes]:
    """The files of the floppy image's root directory, as mtools reads them."""
    with tempfile.TemporaryDirectory(prefix="qvfloppy-") as out:
        subprocess.run(["mcopy", "-i", str(image), "-n", "-m", "::/*", out], check=True,
                       env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
        return {p.name: p.read_bytes() for p in Path(out).iterdir()}
