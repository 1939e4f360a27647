// The descriptive texts of the encoder contract, kept for the writers that share them: each
// writer stores them where its format has room (the MP3 writer in its ID3v2 tag), or nowhere.
#pragma once

#include <string>

#include "encoders/ContainerWriter.h"
#include "encoders/RunMetadata.h"

namespace sonabrix {

// Implements the text properties of ContainerWriter over one shared EncoderTexts, so that a
// derived writer need not repeat them. A setter replaces its field and the getter of the same name
// returns a copy of it, empty until something was set. Nothing here checks, converts or writes a
// text: a derived class reads Texts when it builds its output.
class TextFieldsWriter : public ContainerWriter {
public:
    void Title(const std::string& strTitle) override { Texts.Title = strTitle; }
    std::string Title() const override { return Texts.Title; }
    void Album(const std::string& strAlbum) override { Texts.Album = strAlbum; }
    std::string Album() const override { return Texts.Album; }
    void Artist(const std::string& strArtist) override { Texts.Artist = strArtist; }
    std::string Artist() const override { return Texts.Artist; }
    void SongYear(const std::string& strSongYear) override { Texts.SongYear = strSongYear; }
    std::string SongYear() const override { return Texts.SongYear; }
    void Genre(const std::string& strGenre) override { Texts.Genre = strGenre; }
    std::string Genre() const override { return Texts.Genre; }
    void Comment(const std::string& strComment) override { Texts.Comment = strComment; }
    std::string Comment() const override { return Texts.Comment; }
    // Kept as text and not parsed, so a value such as "3/12" comes back exactly as given.
    void TrackNr(const std::string& strTrackNr) override { Texts.TrackNr = strTrackNr; }
    std::string TrackNr() const override { return Texts.TrackNr; }
    void EncodedBy(const std::string& strEncodedBy) override { Texts.EncodedBy = strEncodedBy; }
    std::string EncodedBy() const override { return Texts.EncodedBy; }
    void LinkTo(const std::string& strLinkTo) override { Texts.LinkTo = strLinkTo; }
    std::string LinkTo() const override { return Texts.LinkTo; }
    void Copyright(const std::string& strCopyright) override { Texts.Copyright = strCopyright; }
    std::string Copyright() const override { return Texts.Copyright; }
    void Composer(const std::string& strComposer) override { Texts.Composer = strComposer; }
    std::string Composer() const override { return Texts.Composer; }
    void OrigArtist(const std::string& text) override { Texts.OrigArtist = text; }
    std::string OrigArtist() const override { return Texts.OrigArtist; }

protected:
    // Protected so that derived writers can read the fields directly. Nothing in this class clears
    // them, so the texts stay until they are set again or a derived class resets them.
    EncoderTexts Texts;
};

} // namespace sonabrix
