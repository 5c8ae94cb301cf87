#pragma once

// What the readers in C share on the C++ side: a reader driven row by row. PngRows.cpp and
// JpegRows.cpp each give it their reader's functions.
#include "picture/formats/ReaderInput.h"
#include "picture/stage/StoredPicture.h"
#include "platform/Error.h"

#include <memory>
#include <string>

namespace quiltor::formats {

// One C reader's functions and the message its refusals carry.
template <typename Reader> struct CReader {
    std::string_view refused;
    Reader* (*open)(quiltor_input, std::uint32_t*, std::uint32_t*, char*);
    int (*start)(Reader*, char*);
    int (*row)(Reader*, unsigned char*, char*);
    void (*close)(Reader*);
    // What the file says of its pixels besides their number: channels, alpha, colours and
    // orientation, from what the reader kept of its header.
    void (*describe)(const Reader*, PictureHeader&);
};

template <typename Reader> using Owned = std::unique_ptr<Reader, void (*)(Reader*)>;

template <typename Reader> class LibraryPicture final : public StoredPicture {
public:
    LibraryPicture(const CReader<Reader>& functions, std::unique_ptr<CInput> cInput,
                   Owned<Reader> reader, std::uint32_t width, std::uint32_t height)
        : functions_(functions), cInput_(std::move(cInput)), reader_(std::move(reader)) {
        header_.width = width;
        header_.height = height;
        functions_.describe(reader_.get(), header_);
    }

    void Start() override {
        char reason[QUILTOR_REASON_SIZE] = {};
        if (functions_.start(reader_.get(), reason) == 0) {
            Refuse(reason);
        }
    }

    void NextRow(std::span<std::uint8_t> row) override {
        char reason[QUILTOR_REASON_SIZE] = {};
        if (functions_.row(reader_.get(), row.data(), reason) == 0) {
            Refuse(reason);
        }
    }

private:
    [[noreturn]] void Refuse(const char* reason) const {
        cInput_->RaiseFailure();
        throw Error::Because(std::string(functions_.refused), reason);
    }

    const CReader<Reader>& functions_;
    std::unique_ptr<CInput> cInput_;
    Owned<Reader> reader_;
};

// Reads the header; the pixels start once their number is allowed.
template <typename Reader>
std::unique_ptr<StoredPicture> OpenLibraryPicture(const CReader<Reader>& functions,
                                                  SourceInput& input) {
    auto cInput = std::make_unique<CInput>(input);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    char reason[QUILTOR_REASON_SIZE] = {};
    Owned<Reader> reader(functions.open(cInput->Callbacks(), &width, &height, reason),
                         functions.close);
    if (reader == nullptr) {
        cInput->RaiseFailure();
        throw Error::Because(std::string(functions.refused), reason);
    }
    return std::make_unique<LibraryPicture<Reader>>(functions, std::move(cInput), std::move(reader),
                                                    width, height);
}

} // namespace quiltor::formats
