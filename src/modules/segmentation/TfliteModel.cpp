/*
 * Parses a flatbuffer file into plain lists of tensors and operators, and converts constants to
 * floats or ints on request. TfliteModel::read collects the operator codes and data buffers first,
 * since operators and tensors refer to them by index, and then fills in the first graph. A small
 * reader throws when an offset leaves the file, and read turns that into an error text. Operator
 * options stay undecoded as a pointer and a table position, and answer later queries with a
 * fallback in place of an error.
 */
#include "modules/segmentation/TfliteModel.h"

#include <cstring>

namespace {

// Thrown inside the reader only: any offset out of the file ends the read.
struct Malformed {
    const char *what;
};

// Positions are byte offsets from the start of the file, held in 64 bits so that adding a 32-bit
// offset can't wrap around before scalar checks the result.
class Flatbuffer {
public:
    explicit Flatbuffer(const QByteArray &bytes) : m_bytes(bytes) {}

    template <typename T>
    T scalar(int64_t at) const
    {
        if (at < 0 || at + int64_t(sizeof(T)) > m_bytes.size()) throw Malformed{"offset past the end"};
        T value;
        std::memcpy(&value, m_bytes.constData() + at, sizeof(T));
        return value;
    }
    // Where a reference stored at `at` points.
    int64_t follow(int64_t at) const { return at + scalar<uint32_t>(at); }

    // The position of a table's field, or -1 when the field is absent.
    int64_t field(int64_t table, int index) const
    {
        // The distance to the vtable is signed and subtracted, unlike the forward offsets that
        // follow reads. The vtable starts with two 16-bit sizes, so the slot of field 4 is at 4 +
        // 2 × 4 = 12 and exists only if the vtable has at least 14 bytes.
        const int64_t vtable = table - scalar<int32_t>(table);
        const uint16_t vtableSize = scalar<uint16_t>(vtable);
        const int64_t entry = 4 + 2 * int64_t(index);
        if (entry + 2 > vtableSize) return -1;
        const uint16_t offset = scalar<uint16_t>(vtable + entry);
        return offset ? table + offset : -1;
    }
    int64_t tableAt(int64_t table, int index) const
    {
        const int64_t at = field(table, index);
        return at < 0 ? -1 : follow(at);
    }
    // A vector field: its first element and its length; (−1, 0) when absent.
    std::pair<int64_t, int64_t> vectorAt(int64_t table, int index) const
    {
        const int64_t at = field(table, index);
        if (at < 0) return {-1, 0};
        const int64_t vector = follow(at);
        const int64_t count = scalar<uint32_t>(vector);
        // The count is in elements, so this covers a vector of bytes whole. For wider elements it
        // only bounds the count by the file size, and scalar checks each element as it is read.
        if (vector + 4 + count > m_bytes.size()) throw Malformed{"vector past the end"};
        return {vector + 4, count};
    }
    std::vector<int> intsAt(int64_t table, int index) const
    {
        const auto [first, count] = vectorAt(table, index);
        std::vector<int> out;
        out.reserve(size_t(count));
        for (int64_t i = 0; i < count; ++i) out.push_back(scalar<int32_t>(first + 4 * i));
        return out;
    }
    QByteArray bytesAt(int64_t table, int index) const
    {
        const auto [first, count] = vectorAt(table, index);
        return first < 0 ? QByteArray() : m_bytes.mid(first, count);
    }
    QString stringAt(int64_t table, int index) const { return QString::fromUtf8(bytesAt(table, index)); }
    template <typename T>
    T scalarAt(int64_t table, int index, T fallback) const
    {
        const int64_t at = field(table, index);
        return at < 0 ? fallback : scalar<T>(at);
    }
    // The tables of a vector of tables.
    std::vector<int64_t> tablesAt(int64_t table, int index) const
    {
        const auto [first, count] = vectorAt(table, index);
        std::vector<int64_t> out;
        // Each element holds an offset relative to its own position, not to the start of the
        // vector.
        for (int64_t i = 0; i < count; ++i) out.push_back(follow(first + 4 * i));
        return out;
    }

private:
    const QByteArray &m_bytes;
};

// Field numbers of the TFLite schema.
namespace model { constexpr int operatorCodes = 1, subgraphs = 2, buffers = 4; }
namespace code { constexpr int deprecatedBuiltin = 0, custom = 1, builtin = 3; }
namespace graph { constexpr int tensors = 0, inputs = 1, outputs = 2, operators = 3; }
namespace tensor { constexpr int shape = 0, type = 1, buffer = 2, name = 3; }
namespace op { constexpr int opcode = 0, inputs = 1, outputs = 2, options = 4, customOptions = 5; }

// Rebuilds a half float's bits as a 32-bit float. The exponent bias goes from 15 to 127, hence the
// 112, and the 10-bit mantissa moves up 13 places to fill 23. For 0x3C00 the exponent is 15 and
// the mantissa 0, so the result has exponent 127, which is 1.0.
float widen(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000) << 16;
    int exponent = half >> 10 & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    // Infinity and NaN: the top exponent has to stay the top one, so it isn't rebased.
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000 | mantissa << 13;
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalise it for the wider exponent.
            exponent = 1;
            // Shifts until the leading one reaches bit 10, where it becomes implicit and is masked
            // off. For the smallest half, mantissa 1, that takes ten shifts: the exponent becomes
            // -9 and is stored as 103, which is 2^-24.
            while (!(mantissa & 0x400)) {
                mantissa <<= 1;
                --exponent;
            }
            mantissa &= 0x3FF;
            bits = sign | uint32_t(exponent + 112) << 23 | mantissa << 13;
        }
    } else {
        bits = sign | uint32_t(exponent + 112) << 23 | mantissa << 13;
    }
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

}  // namespace

// Gives a position with `size` readable bytes behind it, or -1, so byteAt and intAt can read
// without a check of their own. Absent options, an absent field and a damaged offset all end in
// the caller's fallback.
int64_t TfliteModel::Options::fieldOffset(int field, int size) const
{
    if (!present()) return -1;
    try {
        const int64_t at = Flatbuffer(*m_file).field(m_table, field);
        if (at < 0 || at + size > m_file->size()) return -1;
        return at;
    } catch (const Malformed &) {
        return -1;
    }
}

int8_t TfliteModel::Options::byteAt(int field, int8_t fallback) const
{
    const int64_t at = fieldOffset(field, 1);
    return at < 0 ? fallback : int8_t(m_file->at(at));
}

int32_t TfliteModel::Options::intAt(int field, int32_t fallback) const
{
    const int64_t at = fieldOffset(field, 4);
    if (at < 0) return fallback;
    int32_t value;
    std::memcpy(&value, m_file->constData() + at, sizeof value);
    return value;
}

std::expected<TfliteModel, QString> TfliteModel::read(const QByteArray &bytes)
{
    // The first four bytes are the offset of the root table, and the identifier follows them.
    if (bytes.size() < 8 || bytes.mid(4, 4) != "TFL3") return std::unexpected(QStringLiteral("not a TensorFlow Lite model"));
    TfliteModel out;
    // Kept on the heap so that its address stays the same when the model is moved or copied: each
    // operator's Options holds that address.
    out.m_file = std::make_shared<const QByteArray>(bytes);
    const QByteArray &file = *out.m_file;
    const Flatbuffer fb(file);
    try {
        const int64_t root = fb.follow(0);
        std::vector<std::pair<int, QString>> codes;
        for (int64_t c : fb.tablesAt(root, model::operatorCodes)) {
            // Old files keep the code in a byte; newer ones in an int that
            // is used once the byte reads as the "placeholder" value 127.
            const int old = fb.scalarAt<int8_t>(c, code::deprecatedBuiltin, 0);
            const int wide = fb.scalarAt<int32_t>(c, code::builtin, 0);
            codes.emplace_back(std::max(old, wide), fb.stringAt(c, code::custom));
        }
        const std::vector<int64_t> buffers = fb.tablesAt(root, model::buffers);
        const std::vector<int64_t> graphs = fb.tablesAt(root, model::subgraphs);
        if (graphs.empty()) return std::unexpected(QStringLiteral("the model has no graph"));
        const int64_t g = graphs.front();
        for (int64_t t : fb.tablesAt(g, graph::tensors)) {
            Tensor tensor;
            tensor.name = fb.stringAt(t, tensor::name);
            tensor.shape = fb.intsAt(t, tensor::shape);
            tensor.type = fb.scalarAt<int8_t>(t, tensor::type, 0);
            const uint32_t buffer = fb.scalarAt<uint32_t>(t, tensor::buffer, 0);
            // Buffer 0 is the format's empty buffer for tensors without constant data. A number
            // past the list also leaves the data empty, and the tensor then counts as an
            // activation.
            if (buffer != 0 && buffer < buffers.size()) tensor.data = fb.bytesAt(buffers[buffer], 0);
            out.m_tensors.push_back(std::move(tensor));
        }
        const auto validTensor = [&](int i) { return i >= -1 && i < int(out.m_tensors.size()); };
        out.m_inputs = fb.intsAt(g, graph::inputs);
        out.m_outputs = fb.intsAt(g, graph::outputs);
        for (int64_t o : fb.tablesAt(g, graph::operators)) {
            Operator op;
            const uint32_t index = fb.scalarAt<uint32_t>(o, op::opcode, 0);
            if (index >= codes.size()) return std::unexpected(QStringLiteral("an operator names no known code"));
            op.builtinCode = codes[index].first;
            op.customCode = codes[index].second;
            op.inputs = fb.intsAt(o, op::inputs);
            op.outputs = fb.intsAt(o, op::outputs);
            const int64_t options = fb.tableAt(o, op::options);
            if (options > 0) op.options = Options(out.m_file.get(), options);
            op.customOptions = fb.bytesAt(o, op::customOptions);
            // Checked once here so that later code can index the tensors with these numbers. An
            // input may still be -1, an omitted optional one; an output may not.
            for (int i : op.inputs)
                if (!validTensor(i)) return std::unexpected(QStringLiteral("an operator names a tensor that doesn't exist"));
            for (int i : op.outputs)
                if (!validTensor(i) || i < 0) return std::unexpected(QStringLiteral("an operator names a tensor that doesn't exist"));
            out.m_operators.push_back(std::move(op));
        }
        for (const std::vector<int> *list : {&out.m_inputs, &out.m_outputs})
            for (int i : *list)
                if (i < 0 || i >= int(out.m_tensors.size())) return std::unexpected(QStringLiteral("the graph names a tensor that doesn't exist"));
    } catch (const Malformed &m) {
        return std::unexpected(QStringLiteral("the model file is damaged (%1)").arg(QLatin1StringView(m.what)));
    }
    return out;
}

// The length comes from the data alone and isn't compared with the shape, so a caller that indexes
// by shape has to compare them first. Bytes after the last whole value are dropped: 10 bytes of
// float32 give 2 values.
std::optional<std::vector<float>> TfliteModel::floats(int index) const
{
    if (index < 0 || index >= int(m_tensors.size())) return std::nullopt;
    const Tensor &t = m_tensors[size_t(index)];
    if (t.data.isEmpty()) return std::nullopt;
    std::vector<float> out;
    if (t.type == int(TensorType::float32)) {
        out.resize(size_t(t.data.size()) / 4);
        std::memcpy(out.data(), t.data.constData(), out.size() * 4);
    } else if (t.type == int(TensorType::float16)) {
        out.resize(size_t(t.data.size()) / 2);
        for (size_t i = 0; i < out.size(); ++i) {
            uint16_t half;
            std::memcpy(&half, t.data.constData() + 2 * i, 2);
            out[i] = widen(half);
        }
    } else {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<int32_t>> TfliteModel::ints(int index) const
{
    if (index < 0 || index >= int(m_tensors.size())) return std::nullopt;
    const Tensor &t = m_tensors[size_t(index)];
    if (t.data.isEmpty() || t.type != int(TensorType::int32)) return std::nullopt;
    std::vector<int32_t> out(size_t(t.data.size()) / 4);
    std::memcpy(out.data(), t.data.constData(), out.size() * 4);
    return out;
}
