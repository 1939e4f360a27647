// A binary file-like object of Python's (read or readinto, seek) as the bytes a SampleReader
// reads. The reader may call it with the GIL given up: each call takes it. An exception the
// object raises ends the call with a failure and waits in the object for the binding to raise.
#pragma once

#include <pybind11/pybind11.h>

#include <sonabrix/ByteSource.h>

namespace sonabrix::python {

class PythonBytes final : public ByteSource {
public:
    explicit PythonBytes(pybind11::object file);
    ~PythonBytes() override;
    PythonBytes(const PythonBytes&) = delete;
    PythonBytes& operator=(const PythonBytes&) = delete;

    int64_t Read(std::span<uint8_t> into) override;
    int64_t Seek(int64_t offset, int whence) override;

    // Raises the exception the object raised, if any; with the GIL held.
    void RaiseWaiting();

private:
    pybind11::object file_;
    pybind11::object readinto_; // None when the object has only read
    pybind11::object failure_;  // the exception it raised, or None
};

} // namespace sonabrix::python
