/*
 * Translates a parsed TFLite graph into an OpenCV network in a single pass over its operators. An
 * operator becomes a layer, with a second one for a fused activation, or no layer when it only
 * widens constants. Two maps keyed by tensor index carry the state between operators: where an
 * activation comes out in the network, and the float values of a constant. An activation must
 * therefore be supplied by the graph input or an earlier operator. A graph that can't be mapped
 * throws Failed, which the entry point turns into an error text.
 */
#include "modules/segmentation/TfliteNetBuilder.h"

#include <cstring>
#include <map>

namespace {

// Where an activation comes from in the OpenCV network.
struct Pin {
    int layer = 0;
    int output = 0;
};

struct Failed {
    QString why;
};

class Builder {
public:
    explicit Builder(const TfliteModel &model) : m_model(model) {}

    TfliteNet build()
    {
        const auto &inputs = m_model.inputs();
        const auto &outputs = m_model.outputs();
        if (inputs.size() != 1 || outputs.size() != 1) throw Failed{QStringLiteral("the model has not one input and one output")};
        const std::vector<int> &in = tensor(inputs[0]).shape;
        if (in.size() != 4 || in[0] != 1) throw Failed{QStringLiteral("the model's input is not one picture")};
        TfliteNet out;
        out.inputHeight = in[1];
        out.inputWidth = in[2];
        out.inputChannels = in[3];
        out.net.setInputsNames({"input"});
        // TFLite states the shape as [1, height, width, channels] while OpenCV wants the channels
        // second: [1, 144, 256, 3] becomes {1, 3, 144, 256}.
        out.net.setInputShape("input", {1, in[3], in[1], in[2]});
        m_net = &out.net;
        m_pins[inputs[0]] = Pin{0, 0};
        const auto &ops = m_model.operators();
        for (size_t i = 0; i < ops.size(); ++i) add(int(i), ops[i]);
        // Looked up after all operators, so that a fused activation on the last one is included in
        // the output.
        const auto found = m_pins.find(outputs[0]);
        if (found == m_pins.end()) throw Failed{QStringLiteral("nothing computes the model's output")};
        out.outputName = m_names.at(found->second.layer);
        return out;
    }

private:
    const TfliteModel::Tensor &tensor(int i) const { return m_model.tensors().at(size_t(i)); }

    // Uses find, since operator[] would insert a default Pin and quietly wire the operator to
    // layer 0, the network's input. A constant has no pin, so using one as an activation fails
    // here too.
    Pin pin(int t) const
    {
        const auto found = m_pins.find(t);
        if (found == m_pins.end()) throw Failed{QStringLiteral("tensor %1 is used before it is computed").arg(tensor(t).name)};
        return found->second;
    }

    // Reads a constant on first use and keeps it. The reference stays good when other constants
    // are added, because a std::map doesn't move its entries. Values stored by DEQUANTIZE are
    // found first, under its output tensor.
    const std::vector<float> &constant(int t)
    {
        auto found = m_constants.find(t);
        if (found != m_constants.end()) return found->second;
        std::optional<std::vector<float>> data = m_model.floats(t);
        if (!data) throw Failed{QStringLiteral("tensor %1 is no float constant").arg(tensor(t).name)};
        return m_constants.emplace(t, std::move(*data)).first->second;
    }

    static int elements(const std::vector<int> &shape)
    {
        int n = 1;
        for (int d : shape) n *= d;
        return n;
    }

    // Adds one layer and connects the tensors in `from` to its inputs in order, which matters for
    // Scale, whose second input holds the factors. Pinning the result to the new layer is what
    // lets later operators find it.
    int layer(int op, const char *type, cv::dnn::LayerParams &params, const std::vector<int> &from, int result)
    {
        const std::string name = "op" + std::to_string(op) + "_" + type;
        params.name = name;
        params.type = type;
        const int id = m_net->addLayer(name, type, params);
        for (size_t i = 0; i < from.size(); ++i) {
            const Pin p = pin(from[i]);
            m_net->connect(p.layer, p.output, id, int(i));
        }
        m_names[id] = name;
        if (result >= 0) m_pins[result] = Pin{id, 0};
        return id;
    }

    // A fused activation after a layer, as its own layer.
    void activation(int op, int fused, int result)
    {
        const char *type = nullptr;
        switch (fused) {
        case 0: return;
        case 1: type = "ReLU"; break;
        case 3: type = "ReLU6"; break;
        default: throw Failed{QStringLiteral("fused activation %1 is not supported").arg(fused)};
        }
        cv::dnn::LayerParams p;
        // The result must already be pinned by layer, since its pin is both the source here and
        // what gets replaced. For a convolution at index 5 with a fused ReLU6, the pin moves from
        // op5_Convolution to op5_fused, so later readers get the clipped values.
        const Pin before = m_pins.at(result);
        const std::string name = "op" + std::to_string(op) + "_fused";
        p.name = name;
        p.type = type;
        const int id = m_net->addLayer(name, type, p);
        m_net->connect(before.layer, before.output, id, 0);
        m_names[id] = name;
        m_pins[result] = Pin{id, 0};
    }

    // TFLite numbers SAME 0 and VALID 1, so an absent field, read as 0, means SAME.
    static void padding(cv::dnn::LayerParams &p, int tflitePadding)
    {
        // TFLite's SAME pads more after than before when the total is odd,
        // as OpenCV's SAME mode does.
        p.set("pad_mode", tflitePadding == 1 ? "VALID" : "SAME");
    }

    cv::Mat bias(int t, int count)
    {
        const std::vector<float> &b = constant(t);
        if (int(b.size()) != count) throw Failed{QStringLiteral("a bias has the wrong length")};
        cv::Mat m(1, count, CV_32F);
        std::memcpy(m.ptr<float>(), b.data(), b.size() * sizeof(float));
        return m;
    }

    void convolution(int index, const TfliteModel::Operator &op, bool depthwise)
    {
        const std::vector<int> &ws = tensor(op.inputs.at(1)).shape;  // [O, kh, kw, I] or [1, kh, kw, O]
        const std::vector<float> &w = constant(op.inputs.at(1));
        if (ws.size() != 4 || int(w.size()) != elements(ws)) throw Failed{QStringLiteral("a convolution's weights don't fit")};
        const int kh = ws[1], kw = ws[2];
        const int inChannels = tensor(op.inputs[0]).shape.back();
        const int outChannels = depthwise ? ws[3] : ws[0];
        // A depthwise filter sees one input channel, so its blob is [O, 1, kh, kw], with as many
        // groups as there are input channels.
        const int perGroup = depthwise ? 1 : ws[3];
        cv::Mat weights({outChannels, perGroup, kh, kw}, CV_32F);
        float *dst = weights.ptr<float>();
        // The target runs through [O, I, kh, kw] and the source through TFLite's order, where the
        // last channel index changes fastest. Plain weights [8, 3, 3, 4] at o 2, i 1, y 0, x 2 go
        // from index 81 to 83; depthwise weights [1, 3, 3, 8] at o 5, y 1, x 2 go from 45 to 50.
        for (int o = 0; o < outChannels; ++o)
            for (int i = 0; i < perGroup; ++i)
                for (int y = 0; y < kh; ++y)
                    for (int x = 0; x < kw; ++x)
                        dst[((o * perGroup + i) * kh + y) * kw + x] =
                            depthwise ? w[size_t((y * kw + x) * outChannels + o)]
                                      : w[size_t(((o * kh + y) * kw + x) * perGroup + i)];
        cv::dnn::LayerParams p;
        p.set("kernel_h", kh);
        p.set("kernel_w", kw);
        // Conv2DOptions: padding 0, stride_w 1, stride_h 2, activation 3,
        // dilation_w 4, dilation_h 5; the depthwise options put the depth
        // multiplier at 3 and move the rest on by one.
        const int shift = depthwise ? 1 : 0;
        padding(p, op.options.byteAt(0));
        p.set("stride_w", op.options.intAt(1, 1));
        p.set("stride_h", op.options.intAt(2, 1));
        // The depthwise options thus have their dilations at 5 and 6 and the activation at 4. An
        // absent stride or dilation counts as 1.
        p.set("dilation_w", op.options.intAt(4 + shift, 1));
        p.set("dilation_h", op.options.intAt(5 + shift, 1));
        p.set("num_output", outChannels);
        p.set("group", depthwise ? inChannels : 1);
        // The bias is optional: the third input may be missing or -1. This flag and the second
        // blob have to follow the same test.
        p.set("bias_term", op.inputs.size() > 2 && op.inputs[2] >= 0);
        p.blobs.push_back(weights);
        if (op.inputs.size() > 2 && op.inputs[2] >= 0) p.blobs.push_back(bias(op.inputs[2], outChannels));
        layer(index, "Convolution", p, {op.inputs[0]}, op.outputs.at(0));
        activation(index, op.options.byteAt(3 + shift), op.outputs[0]);
    }

    // The custom 2×2 "transpose convolution plus bias" of the selfie models:
    // a Deconvolution, whose weights OpenCV keeps as [in, out, kh, kw].
    void transposeConvolution(int index, const TfliteModel::Operator &op)
    {
        const std::vector<int> &ws = tensor(op.inputs.at(1)).shape;  // [O, kh, kw, I]
        const std::vector<float> &w = constant(op.inputs[1]);
        if (ws.size() != 4 || int(w.size()) != elements(ws)) throw Failed{QStringLiteral("a transposed convolution's weights don't fit")};
        const int out = ws[0], kh = ws[1], kw = ws[2], in = ws[3];
        // With fewer than 12 bytes of custom options the strides equal the kernel, so the blocks
        // written by neighbouring pixels just touch. Width comes before height here, so height
        // pairs with params[2] below.
        int32_t params[3] = {0, kw, kh};  // padding, stride_w, stride_h
        if (op.customOptions.size() >= int(sizeof params)) std::memcpy(params, op.customOptions.constData(), sizeof params);
        // The output must be exactly stride times the input in both directions, such as 72 × 128
        // to 144 × 256 at stride 2; the adjustment below is worked out from that.
        const std::vector<int> &from = tensor(op.inputs[0]).shape, &to = tensor(op.outputs.at(0)).shape;
        if (from.size() != 4 || to.size() != 4 || to[1] != from[1] * params[2] || to[2] != from[2] * params[1])
            throw Failed{QStringLiteral("a transposed convolution's shape is not supported")};
        cv::Mat weights({in, out, kh, kw}, CV_32F);
        float *dst = weights.ptr<float>();
        // The input channel moves from last in the source to first in the target. With weights [4,
        // 2, 2, 6], the value at i 5, o 1, y 1, x 0 goes from index 41 to 86.
        for (int i = 0; i < in; ++i)
            for (int o = 0; o < out; ++o)
                for (int y = 0; y < kh; ++y)
                    for (int x = 0; x < kw; ++x) dst[((i * out + o) * kh + y) * kw + x] = w[size_t(((o * kh + y) * kw + x) * in + i)];
        cv::dnn::LayerParams p;
        p.set("kernel_h", kh);
        p.set("kernel_w", kw);
        p.set("stride_h", params[2]);
        p.set("stride_w", params[1]);
        p.set("pad_h", 0);
        p.set("pad_w", 0);
        // Output size (in − 1) × stride + kernel; the rest of in × stride.
        p.set("adj_h", from[1] * params[2] - ((from[1] - 1) * params[2] + kh));
        // This comes down to stride minus kernel: for a width of 128 with stride and kernel both
        // 2, 256 − (127 × 2 + 2) = 0.
        p.set("adj_w", from[2] * params[1] - ((from[2] - 1) * params[1] + kw));
        p.set("num_output", out);
        p.set("bias_term", op.inputs.size() > 2 && op.inputs[2] >= 0);
        p.blobs.push_back(weights);
        if (op.inputs.size() > 2 && op.inputs[2] >= 0) p.blobs.push_back(bias(op.inputs[2], out));
        layer(index, "Deconvolution", p, {op.inputs[0]}, op.outputs[0]);
    }

    void globalAverage(int index, const TfliteModel::Operator &op)
    {
        cv::dnn::LayerParams p;
        p.set("pool", "ave");
        p.set("global_pooling", true);
        layer(index, "Pooling", p, {op.inputs.at(0)}, op.outputs.at(0));
    }

    void mean(int index, const TfliteModel::Operator &op)
    {
        const std::optional<std::vector<int32_t>> axes = m_model.ints(op.inputs.at(1));
        // In TFLite's order, axes 1 and 2 are height and width. The test is literal: the same axes
        // written as [2, 1] or as negative numbers are refused.
        const bool spatial = axes && axes->size() == 2 && ((*axes)[0] == 1 && (*axes)[1] == 2);
        // The result stays [N, 1, 1, C] only with keep_dims; without it the
        // gates after it would meet a shape they don't expect.
        if (!spatial || !op.options.byteAt(0)) throw Failed{QStringLiteral("only a mean over the picture is supported")};
        globalAverage(index, op);
    }

    void averagePool(int index, const TfliteModel::Operator &op)
    {
        const std::vector<int> &in = tensor(op.inputs.at(0)).shape;
        // Pool2DOptions: padding 0, stride_w 1, stride_h 2, filter_w 3, filter_h 4, activation 5.
        const int fw = op.options.intAt(3), fh = op.options.intAt(4);
        if (in.size() == 4 && fh == in[1] && fw == in[2]) {
            globalAverage(index, op);
        } else {
            cv::dnn::LayerParams p;
            p.set("pool", "ave");
            p.set("kernel_h", fh);
            p.set("kernel_w", fw);
            p.set("stride_w", op.options.intAt(1, 1));
            p.set("stride_h", op.options.intAt(2, 1));
            padding(p, op.options.byteAt(0));
            // TFLite averages over the pixels inside the picture only.
            p.set("ave_pool_padded_area", false);
            layer(index, "Pooling", p, {op.inputs[0]}, op.outputs.at(0));
        }
        activation(index, op.options.byteAt(5), op.outputs.at(0));
    }

    void binary(int index, const TfliteModel::Operator &op, bool multiply)
    {
        const std::vector<int> &a = tensor(op.inputs.at(0)).shape, &b = tensor(op.inputs.at(1)).shape;
        // Constants have no pin and couldn't be connected; testing here gives a clearer reason
        // than pin would.
        if (m_pins.count(op.inputs[0]) == 0 || m_pins.count(op.inputs[1]) == 0)
            throw Failed{QStringLiteral("arithmetic with a constant is not supported")};
        cv::dnn::LayerParams p;
        if (a == b) {
            p.set("operation", multiply ? "prod" : "sum");
            layer(index, "Eltwise", p, {op.inputs[0], op.inputs[1]}, op.outputs.at(0));
        } else if (multiply && a.size() == 4 && b.size() == 4 && b[0] == a[0] && b[1] == 1 && b[2] == 1 && b[3] == a[3]) {
            // A squeeze-and-excitation gate: one factor per channel.
            p.set("axis", 1);
            // For example, [1, 1, 1, 16] scales [1, 36, 64, 16]. The channel is index 3 in the
            // shapes compared above but axis 1 in OpenCV's order. The gate has to be the second
            // operand; the other way round is refused.
            layer(index, "Scale", p, {op.inputs[0], op.inputs[1]}, op.outputs.at(0));
        } else {
            throw Failed{QStringLiteral("arithmetic between these shapes is not supported")};
        }
        // AddOptions and MulOptions keep the activation first.
        activation(index, op.options.byteAt(0), op.outputs[0]);
    }

    void resize(int index, const TfliteModel::Operator &op)
    {
        const std::optional<std::vector<int32_t>> size = m_model.ints(op.inputs.at(1));
        if (!size || size->size() != 2) throw Failed{QStringLiteral("a resize has no constant size")};
        cv::dnn::LayerParams p;
        p.set("interpolation", "bilinear");
        p.set("height", (*size)[0]);
        p.set("width", (*size)[1]);
        // ResizeBilinearOptions: align_corners 2, half_pixel_centers 3.
        p.set("align_corners", op.options.byteAt(2) != 0);
        // Both flags decide which source positions are blended, so they have to match the model's
        // or the result shifts. Absent flags read as false.
        p.set("half_pixel_centers", op.options.byteAt(3) != 0);
        layer(index, "Resize", p, {op.inputs[0]}, op.outputs.at(0));
    }

    // For operators that work value by value and take no options, so the change of channel order
    // doesn't matter to them.
    void simple(int index, const TfliteModel::Operator &op, const char *type)
    {
        cv::dnn::LayerParams p;
        layer(index, type, p, {op.inputs.at(0)}, op.outputs.at(0));
    }

    void add(int index, const TfliteModel::Operator &op)
    {
        namespace o = tflite_op;
        switch (op.builtinCode) {
        // No layer and no pin come from this: later operators get the values through constant,
        // under the output tensor's number. An activation as input is refused by constant.
        case o::dequantize:
            // Constants only: their widened values stand for the result.
            m_constants[op.outputs.at(0)] = constant(op.inputs.at(0));
            return;
        case o::conv2d: return convolution(index, op, false);
        case o::depthwiseConv2d: return convolution(index, op, true);
        case o::hardSwish: return simple(index, op, "HardSwish");
        case o::relu: return simple(index, op, "ReLU");
        case o::relu6: return simple(index, op, "ReLU6");
        case o::logistic: return simple(index, op, "Sigmoid");
        case o::mean: return mean(index, op);
        case o::averagePool2d: return averagePool(index, op);
        case o::mul: return binary(index, op, true);
        case o::add: return binary(index, op, false);
        case o::resizeBilinear: return resize(index, op);
        case o::custom:
            if (op.customCode == QLatin1StringView("Convolution2DTransposeBias")) return transposeConvolution(index, op);
            throw Failed{QStringLiteral("custom operator %1 is not supported").arg(op.customCode)};
        default: throw Failed{QStringLiteral("operator %1 is not supported").arg(op.builtinCode)};
        }
    }

    const TfliteModel &m_model;
    cv::dnn::Net *m_net = nullptr;
    std::map<int, Pin> m_pins;                    // by tensor
    std::map<int, std::vector<float>> m_constants;  // by tensor
    std::map<int, std::string> m_names;           // by layer
};

}  // namespace

std::expected<TfliteNet, QString> buildTfliteNet(const TfliteModel &model)
{
    try {
        TfliteNet net = Builder(model).build();
        net.net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net.net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        return net;
    } catch (const Failed &f) {
        return std::unexpected(f.why);
    } catch (const cv::Exception &e) {
        // Covers what OpenCV throws while the network is put together. Exceptions from running it
        // later are the caller's to handle.
        return std::unexpected(QStringLiteral("OpenCV refused the network: %1").arg(QString::fromStdString(e.msg)));
    }
}
