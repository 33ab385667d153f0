#pragma once
#include <QImage>
#include <QString>
#include <memory>

// Finds the person in camera pictures. An engine keeps its network and its
// buffers between pictures, so one belongs to one thread at a time.
class PersonSegmenter {
public:
    virtual ~PersonSegmenter() = default;
    // A Grayscale8 mask of the whole picture, 255 where the person is, at
    // the picture's size or smaller (the caller stretches it to what it
    // draws); a null image when the picture can't be read. With nobody in
    // the picture the engine marks the main object it sees instead.
    virtual QImage personMask(const QImage &camera) = 0;
};

// What a caller gets when it asks for an engine: one, or why there is none.
struct PersonSegmenterLoad {
    std::unique_ptr<PersonSegmenter> engine;
    QString whyNot;  // a sentence for the user: "… isn't installed"
};
