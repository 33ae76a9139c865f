#pragma once

// Binary streams over the one-operation byte interfaces IBTLBinaryWriter and IBTLBinaryReader,
// for sinks and sources chosen at run time (files, ciphers, memory, registry values):
//
//   BTLBinaryOutStream      an IBTLOutStream over a writer pointer (not owned)
//   BTLBinaryInStream       an IBTLInStream over a reader pointer (not owned)
//   BTLBinaryMeasureStream  an out-stream that is its own writer and only adds up byte counts;
//                           a cipher writer can sit in front of it to size an enciphered run
//   BTLBinaryMemoryWriter   a writer that appends to a growable byte vector
//   BTLBinaryMemoryReader   a reader over a memory block the caller keeps alive
//
// The memory writer and reader offer their buffers as windows, so the streams over them take
// the fast path (PutBytes, GetBytes) without a virtual call.
//
// Example: measure, then write a record into memory and read it back.
//   btl::BTLBinaryMeasureStream measure;  record.Stream(measure);  // measure.GetCount()
//   btl::BTLBinaryMemoryWriter bytes;     btl::BTLBinaryOutStream out(&bytes);  record.Stream(out);
//   btl::BTLBinaryMemoryReader src(bytes.GetData(), bytes.GetSize());
//   btl::BTLBinaryInStream in(&src);      copy.Stream(in);

#include <Brantel/BTLBinaryStreamT.h>
#include <Brantel/BTLPersist.h>

namespace btl {

namespace detail {

// The sink of BTLBinaryOutStream: forwards to a writer chosen at run time.
class BinaryWriterRef : public TBTLBinaryWriter {
public:
    explicit BinaryWriterRef(IBTLBinaryWriter* writer) : m_pWriter(writer) {}
    void Write(const void* data, std::size_t count) { m_pWriter->Write(data, count); }
    BTLByteWindow* GetWindow() { return m_pWriter != nullptr ? m_pWriter->GetWindow() : nullptr; }

protected:
    IBTLBinaryWriter* m_pWriter;
};

// The source of BTLBinaryInStream: forwards to a reader chosen at run time.
class BinaryReaderRef : public TBTLBinaryReader {
public:
    explicit BinaryReaderRef(IBTLBinaryReader* reader) : m_pReader(reader) {}
    void Read(void* dest, std::size_t count) { m_pReader->Read(dest, count); }
    std::size_t GetRemaining() const { return m_pReader->GetRemaining(); }
    BTLConstByteWindow* GetWindow() {
        return m_pReader != nullptr ? m_pReader->GetWindow() : nullptr;
    }

protected:
    IBTLBinaryReader* m_pReader;
};

}  // namespace detail

class BTLBinaryOutStream : public TBTLBinaryOutStream<detail::BinaryWriterRef> {
public:
    // The writer must outlive the stream.
    explicit BTLBinaryOutStream(IBTLBinaryWriter* writer)
        : TBTLBinaryOutStream<detail::BinaryWriterRef>(writer) {}
    ~BTLBinaryOutStream() override { m_pWriter = nullptr; }
};

class BTLBinaryInStream : public TBTLBinaryInStream<detail::BinaryReaderRef> {
public:
    // The reader must outlive the stream.
    explicit BTLBinaryInStream(IBTLBinaryReader* reader)
        : TBTLBinaryInStream<detail::BinaryReaderRef>(reader) {}
};

// Writes to itself: every byte that reaches Write, from its own typed writes or from a writer
// chained in front of it, is only added to the total.
class BTLBinaryMeasureStream : public BTLBinaryOutStream, public IBTLBinaryWriter {
public:
    BTLBinaryMeasureStream() : BTLBinaryOutStream(nullptr) {
        m_pWriter = static_cast<IBTLBinaryWriter*>(this);
    }
    BTLBinaryMeasureStream(const BTLBinaryMeasureStream&) = delete;
    BTLBinaryMeasureStream& operator=(const BTLBinaryMeasureStream&) = delete;

    void Write(const void*, std::size_t count) override { AddMeasured(count); }
    void AddMeasured(std::size_t count_bytes) override { m_nTotal += count_bytes; }
    std::size_t GetCount() const override { return m_nTotal; }
    bool IsMeasureStream() const override { return true; }

private:
    std::size_t m_nTotal = 0;
};

class BTLBinaryMemoryWriter : public IBTLBinaryWriter, public TBTLBinaryWriterBuffer {
public:
    BTLBinaryMemoryWriter() = default;
    explicit BTLBinaryMemoryWriter(std::size_t reserve_bytes)
        : TBTLBinaryWriterBuffer(reserve_bytes) {}
    void Write(const void* data, std::size_t count) override {
        TBTLBinaryWriterBuffer::Write(data, count);
    }
    BTLByteWindow* GetWindow() override { return TBTLBinaryWriterBuffer::GetWindow(); }
};

class BTLBinaryMemoryReader : public IBTLBinaryReader, public TBTLBinaryReaderBuffer {
public:
    // The block must outlive the reader.
    BTLBinaryMemoryReader(const void* data, std::size_t size_bytes)
        : TBTLBinaryReaderBuffer(data, static_cast<const unsigned char*>(data) + size_bytes) {}
    void Read(void* dest, std::size_t count) override { TBTLBinaryReaderBuffer::Read(dest, count); }
    std::size_t GetRemaining() const override { return TBTLBinaryReaderBuffer::GetRemaining(); }
    BTLConstByteWindow* GetWindow() override { return TBTLBinaryReaderBuffer::GetWindow(); }
};

}  // namespace btl
