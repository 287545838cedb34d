// Vertex and index buffers: a CPU copy that locks hand out, and a GL buffer
// brought up to date with the written bytes when a draw needs it.
#include <algorithm>
#include <utility>

#include "platform/d3d8/internal/device.h"
#include "platform/d3d8/internal/formats.h"
#include "platform/d3d8/internal/hooks.h"

namespace d3d8 {

BufferStorage::BufferStorage(Device* device, UINT length, DWORD usage, D3DPOOL pool)
    : device_(device), cpu_(length, 0), usage_(usage), pool_(pool) {}

BufferStorage::~BufferStorage() {
  // Once deviceGone has run, device_ is null and the GL buffer has already been deleted.
  if (device_ && gl_) gl::DeleteBuffer(device_->glShared(), gl_);
}

// Hands out a pointer into the CPU copy and notes which bytes may change. A size of 0 means the
// rest of the buffer: offset 40 of 100 bytes locks 60.
HRESULT BufferStorage::lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  const UINT length = UINT(cpu_.size());
  if (offset > length) return D3DERR_INVALIDCALL;
  if (size == 0) size = length - offset;
  // Compared by subtraction, since offset + size could wrap around; offset is known to be no
  // larger than length here.
  if (size > length - offset) return D3DERR_INVALIDCALL;
  // Discarding hands out the same bytes; the GL buffer is re-specified on the next upload.
  if (flags & D3DLOCK_DISCARD) orphan_ = true;
  if (!(flags & D3DLOCK_READONLY) && size > 0) {
    // Equal ends mean that nothing is dirty. Otherwise one range grows to cover all writes, so
    // locks of 0 to 10 and 90 to 100 leave 0 to 100 to upload.
    if (dirtyEnd_ == dirtyBegin_) {
      dirtyBegin_ = offset;
      dirtyEnd_ = offset + size;
    } else {
      dirtyBegin_ = std::min(dirtyBegin_, offset);
      dirtyEnd_ = std::max(dirtyEnd_, offset + size);
    }
  }
  ++locks_;
  *data = cpu_.data() + offset;
  return D3D_OK;
}

// Locks are counted, so each successful lock needs its own unlock; one too many is refused.
HRESULT BufferStorage::unlock() {
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

// Brings the GL buffer up to date before giving its name, so locks cost no GL work and several of
// them between two draws share one upload. Without a device the answer is 0.
GLuint BufferStorage::glName() {
  if (!device_) return 0;
  device_->makeCurrent();
  const bool fresh = !gl_;
  if (fresh) {
    glGenBuffers(1, &gl_);
    // A new name has no storage yet, so it takes the path that specifies the whole buffer even if
    // nothing was ever locked.
    orphan_ = true;
  }
  if (orphan_ || dirtyEnd_ > dirtyBegin_) {
    // The copy target is used so that the vertex and index buffer bindings stay as they are.
    glBindBuffer(GL_COPY_WRITE_BUFFER, gl_);
    const GLenum usage = (usage_ & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    const bool written = dirtyEnd_ > dirtyBegin_;
    gl::CallCounts& counts = gl::Counts();
    ++counts.bufferUploads;
    // The whole copy goes up for a new buffer or for a discard with no writes. A discard of 1000
    // bytes with 200 locked for writing allocates 1000 and sends only the 200.
    if (orphan_ && (fresh || !written)) {
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(cpu_.size()), cpu_.data(), usage);
      counts.bufferUploadBytes += cpu_.size();
    } else {
      // After a discard only the bytes written since are defined: the GL
      // buffer is re-specified empty and takes just those.
      if (orphan_) glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(cpu_.size()), nullptr, usage);
      glBufferSubData(GL_COPY_WRITE_BUFFER, dirtyBegin_, dirtyEnd_ - dirtyBegin_, cpu_.data() + dirtyBegin_);
      counts.bufferUploadBytes += dirtyEnd_ - dirtyBegin_;
    }
    orphan_ = false;
    dirtyBegin_ = dirtyEnd_ = 0;
  }
  return gl_;
}

// Called while the device still exists. The CPU copy stays, so the application can go on locking a
// buffer it has kept, but glName gives 0 from now on.
void BufferStorage::deviceGone() {
  if (device_) gl::DeleteBuffer(device_->glShared(), gl_);
  gl_ = 0;
  device_ = nullptr;
}

// ---- what both kinds share

template <class Interface, D3DRESOURCETYPE Type>
BufferResource<Interface, Type>::BufferResource(Device* device, UINT length, DWORD usage, D3DPOOL pool)
    : storage_(device, length, usage, pool) {
  device->track(this);
}

template <class Interface, D3DRESOURCETYPE Type>
BufferResource<Interface, Type>::~BufferResource() {
  // The device is null after deviceGone, and by then the device has taken the buffer off its list
  // itself.
  if (storage_.device()) storage_.device()->untrack(this);
}

template <class Interface, D3DRESOURCETYPE Type>
HRESULT BufferResource<Interface, Type>::GetDevice(IDirect3DDevice8** device) {
  return AnswerDevice(storage_.device(), device);
}

template <class Interface, D3DRESOURCETYPE Type>
DWORD BufferResource<Interface, Type>::SetPriority(DWORD priority) {
  // The old priority is the answer; the new one is just stored.
  return std::exchange(storage_.priority, priority);
}

constexpr bool IsVertexBuffer(D3DRESOURCETYPE type) { return type == D3DRTYPE_VERTEXBUFFER; }

template <class Interface, D3DRESOURCETYPE Type>
HRESULT BufferResource<Interface, Type>::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  D3D8_ENTER(IsVertexBuffer(Type) ? "VertexBuffer::Lock" : "IndexBuffer::Lock", offset, size, flags);
  return storage_.lock(offset, size, data, flags);
}

template <class Interface, D3DRESOURCETYPE Type>
HRESULT BufferResource<Interface, Type>::Unlock() {
  D3D8_ENTER(IsVertexBuffer(Type) ? "VertexBuffer::Unlock" : "IndexBuffer::Unlock");
  return storage_.unlock();
}

template <class Interface, D3DRESOURCETYPE Type>
std::string BufferResource<Interface, Type>::describe() const {
  return std::string(IsVertexBuffer(Type) ? "vertex" : "index") + " buffer of " + std::to_string(storage_.length()) +
         " bytes, pool " + std::to_string(storage_.pool());
}

// The member templates are defined in this file only, so both kinds are instantiated here for
// other files to link against.
template class BufferResource<IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER>;
template class BufferResource<IDirect3DIndexBuffer8, D3DRTYPE_INDEXBUFFER>;

// ---- each kind's own

HRESULT VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  return Answer(desc, D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, storage_.usage(), storage_.pool(),
                                           storage_.length(), fvf_});
}

HRESULT IndexBufferImpl::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  return Answer(
      desc, D3DINDEXBUFFER_DESC{format_, D3DRTYPE_INDEXBUFFER, storage_.usage(), storage_.pool(), storage_.length()});
}

}  // namespace d3d8
