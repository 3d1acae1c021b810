"""Types of the compiled half of the ferrowind package."""

from typing import Any, Dict, Optional, Sequence, Tuple, TypeVar, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str
STATE_SIZE: int
DEFAULT_BLOCK_SIZE: int
MAXIMUM_BLOCK_SIZE: int
DEFAULT_SEED: int
PROCESSOR: str
PARAMETERS: Tuple[str, ...]
PARAMETER_NAMES: Tuple[str, ...]

_Samples = TypeVar("_Samples", npt.NDArray[np.float32], npt.NDArray[np.float64])
_Bytes = Union[bytes, bytearray, memoryview]

class RenderError(RuntimeError): ...

class Ferrowind:
    hell: float
    fizz: float
    pick: float
    satan: float
    danger: float
    crtical: float
    h_meat: float
    l_meat: float
    swing: float
    rarely: float
    state: bytes
    def __init__(
        self,
        sample_rate: float,
        *,
        seed: int = 1,
        hell: float = ...,
        fizz: float = ...,
        pick: float = ...,
        satan: float = ...,
        danger: float = ...,
        crtical: float = ...,
        h_meat: float = ...,
        l_meat: float = ...,
        swing: float = ...,
        rarely: float = ...,
    ) -> None: ...
    @staticmethod
    def from_state(sample_rate: float, state: _Bytes, *, seed: int = 1) -> "Ferrowind": ...
    def process(self, samples: _Samples, *, out: Optional[_Samples] = None, block_size: int = 8192) -> _Samples: ...
    def reset(self, seed: Optional[int] = None) -> None: ...
    @property
    def sample_rate(self) -> float: ...
    @property
    def seed(self) -> int: ...
    @property
    def noise_words(self) -> Tuple[int, int]: ...
    @property
    def parameters(self) -> Dict[str, float]: ...

def _check_file_roles(inputs: Sequence[str], outputs: Sequence[str], overwrite_input: bool, force: bool = ...) -> None: ...
def _render_file(arguments: Sequence[str], seed: int, progress: bool, **parameters: float) -> Dict[str, Any]: ...
def _check_arguments(arguments: Sequence[str]) -> None: ...
