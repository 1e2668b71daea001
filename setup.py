"""The extension nucleolus._nucleolus, built by the project's CMake build for the interpreter
that runs this; the version is project(VERSION) in CMakeLists.txt, the only place it is set.
The rest of the package's metadata is in pyproject.toml."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(nucleolus VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Configures the project without its tests, builds the target _nucleolus and copies it
    where setuptools packs the extension."""

    def build_extension(self, ext: Extension) -> None:
        build = Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(8, os.cpu_count() or 1)))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DBUILD_TESTING=OFF", "-DNUCLEOLUS_PYTHON=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_nucleolus", "--parallel", jobs],
                       check=True)
        built = next((build / "python" / "nucleolus").glob("_nucleolus*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


# build-python/, beside the CMake presets' build directories rather than inside build/.
setup(version=project_version(),
      options={"build": {"build_base": "build-python"}},
      ext_modules=[Extension("nucleolus._nucleolus", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
