"""Decodes each DICOM file of the working directory with DCMTK and with GDCM.

NAME.dcm gives NAME.dcmtk.pnm and NAME.gdcm.pnm: its frames one below the other, as gray levels or RGB.
NAME.txt gets its transfer syntax and photometric interpretation. DCMTK decodes no JPEG 2000.
"""
import subprocess
from pathlib import Path

import numpy
import pydicom
from pydicom.pixel_data_handlers.util import apply_color_lut, convert_color_space


def shown(path):
    data = pydicom.dcmread(path)
    rows, columns, samples = data.Rows * int(data.NumberOfFrames), data.Columns, data.SamplesPerPixel
    size = rows * columns * samples * data.BitsAllocated // 8
    assert len(data.PixelData) == size + size % 2, path
    pixels = numpy.frombuffer(data.PixelData[:size], f"<u{data.BitsAllocated // 8}").reshape(rows, columns, samples)
    if data.PhotometricInterpretation == "PALETTE COLOR":
        return (apply_color_lut(pixels[..., 0], data) >> 8).astype("u1")
    if data.PhotometricInterpretation.startswith("YBR_FULL"):
        return convert_color_space(pixels, "YBR_FULL", "RGB")
    return pixels


def write_pnm(path, pixels):
    rows, columns, samples = pixels.shape
    header = f"P{5 if samples == 1 else 6}\n{columns} {rows}\n{256 ** pixels.itemsize - 1}\n"
    path.write_bytes(header.encode() + pixels.astype(pixels.dtype.newbyteorder(">")).tobytes())


for file in Path().glob("*.dcm"):
    header = pydicom.dcmread(file, stop_before_pixels=True)
    syntax = header.file_meta.TransferSyntaxUID
    file.with_suffix(".txt").write_text(f"{syntax} {header.PhotometricInterpretation}")
    decoders = {"gdcm": ["gdcmconv", "--raw"]}
    if "2000" not in syntax.name:
        decoders["dcmtk"] = ["dcmdjpeg"]
    for name, command in decoders.items():
        subprocess.run([*command, file, "decoded"], check=True)
        write_pnm(file.with_suffix(f".{name}.pnm"), shown("decoded"))
