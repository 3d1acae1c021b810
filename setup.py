"""Builds the ferrowind package's compiled module through the project's own
CMake build (the core and the renderer's file layer linked in), so that pip
and CMake make the same module. Needs what the build needs: cmake, a C++20
compiler, libsndfile, libebur128, pybind11 and Python's headers (Debian:
tools/install-deps.sh). CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (4)."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


def project_version() -> str:
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(Ferrowind VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DFERROWIND_PYTHON=ON", "-DFERROWIND_TESTS=OFF", "-DFERROWIND_LV2=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(["cmake", "--build", str(build), "--target", "ferrowind_python", "-j", jobs], check=True)
        built = build / "python" / self.get_ext_filename(ext.name)
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    packages=["ferrowind"],
    package_dir={"": "python"},
    package_data={"ferrowind": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("ferrowind._ferrowind", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
