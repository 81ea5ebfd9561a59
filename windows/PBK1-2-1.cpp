#include "windows/PBK1-2-1.h"

namespace pbk {

Form4::Form4(AppState& state, Services& services, WindowDirector& director, const QString& directory,
             const QString& file)
    : m_state(state)
    , m_services(services)
    , m_director(director)
    , m_directory(directory)
    , m_file(file) {}

void Form4::load() {}

void Form4::open(const QString& directory, const QString& file) {
    m_directory = directory;
    m_file = file;
    load();
}

} // namespace pbk
