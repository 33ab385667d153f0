#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

// A TensorFlow Lite model file read just far enough to rebuild its graph
// elsewhere: the tensors with their shapes and constant data, and the
// operators in order with their options. The file is a flatbuffer; every
// offset is checked against its size, so a damaged file is refused, never
// read past its end.
class TfliteModel {
public:
    enum class TensorType : int { float32 = 0, float16 = 1, int32 = 2 };

    struct Tensor {
        QString name;
        std::vector<int> shape;
        int type = 0;  // TensorType, or another TFLite type the reader doesn't convert
        QByteArray data;  // the constant's bytes; empty for an activation
    };

    // A table of an operator's options, read field by field with defaults.
    class Options {
    public:
        Options() = default;
        Options(const QByteArray *file, int64_t table) : m_file(file), m_table(table) {}
        int8_t byteAt(int field, int8_t fallback = 0) const;
        int32_t intAt(int field, int32_t fallback = 0) const;
        bool present() const { return m_file && m_table > 0; }

    private:
        int64_t fieldOffset(int field, int size) const;
        const QByteArray *m_file = nullptr;
        int64_t m_table = 0;
    };

    struct Operator {
        int builtinCode = 0;
        QString customCode;
        std::vector<int> inputs;   // tensor indices, -1 for an omitted one
        std::vector<int> outputs;
        Options options;
        QByteArray customOptions;
    };

    // Reads the model's first subgraph. The model keeps the file's bytes,
    // which its options point into.
    static std::expected<TfliteModel, QString> read(const QByteArray &file);

    const std::vector<Tensor> &tensors() const { return m_tensors; }
    const std::vector<Operator> &operators() const { return m_operators; }
    const std::vector<int> &inputs() const { return m_inputs; }
    const std::vector<int> &outputs() const { return m_outputs; }

    // A constant as 32-bit floats, half floats widened; nothing for an
    // activation or a type of another kind.
    std::optional<std::vector<float>> floats(int tensor) const;
    std::optional<std::vector<int32_t>> ints(int tensor) const;

private:
    TfliteModel() = default;

    // Shared, so that copies of the model keep their options' bytes alive.
    std::shared_ptr<const QByteArray> m_file;
    std::vector<Tensor> m_tensors;
    std::vector<Operator> m_operators;
    std::vector<int> m_inputs, m_outputs;
};

// TFLite's builtin operator codes this program maps.
namespace tflite_op {
inline constexpr int add = 0, averagePool2d = 1, conv2d = 3, depthwiseConv2d = 4, dequantize = 6, logistic = 14,
                     mul = 18, relu = 19, relu6 = 21, reshape = 22, resizeBilinear = 23, custom = 32, mean = 40,
                     hardSwish = 117;
}
