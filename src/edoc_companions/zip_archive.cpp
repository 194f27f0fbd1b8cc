#include "edoc_companions/zip_archive.h"

#include "platform/core/error.h"

#include <zip.h>

namespace zip_archive {

namespace {

[[noreturn]] void fail(const QString& what, zip_error_t* error)
{
    const QString reason = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw platform::Error(QStringLiteral("%1: %2").arg(what, reason));
}

} // namespace

QList<Entry> read(const QByteArray& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source)
        fail(QStringLiteral("Arquivo compactado inválido"), &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        zip_source_free(source);
        fail(QStringLiteral("Arquivo compactado inválido"), &error);
    }
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        Entry entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.stored = stat.comp_method == ZIP_CM_STORE;
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!file) {
            zip_discard(zip);
            throw platform::Error(QStringLiteral("Não foi possível ler \"%1\" do arquivo compactado.").arg(entry.name));
        }
        entry.data.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_fread(file, entry.data.data(), stat.size);
        zip_fclose(file);
        if (got != zip_int64_t(stat.size)) {
            zip_discard(zip);
            throw platform::Error(QStringLiteral("Não foi possível ler \"%1\" do arquivo compactado.").arg(entry.name));
        }
        entries << entry;
    }
    zip_discard(zip); // frees the source too
    zip_error_fini(&error);
    return entries;
}

QByteArray write(const QList<Entry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        fail(QStringLiteral("Não foi possível criar o arquivo compactado"), &error);
    zip_source_keep(target);
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(target);
        fail(QStringLiteral("Não foi possível criar o arquivo compactado"), &error);
    }
    for (const Entry& entry : entries) {
        // The entries' bytes live until zip_close, which reads them.
        zip_source_t* data = zip_source_buffer(zip, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const QByteArray name = entry.name.toUtf8();
        const zip_int64_t index = data ? zip_file_add(zip, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                zip_source_free(data);
            zip_discard(zip);
            zip_source_free(target);
            throw platform::Error(QStringLiteral("Não foi possível gravar \"%1\" no arquivo compactado.").arg(entry.name));
        }
        zip_set_file_compression(zip, zip_uint64_t(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(zip) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        zip_source_free(target);
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo compactado: %1").arg(reason));
    }
    QByteArray archive;
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        archive.resize(qsizetype(std::max<zip_int64_t>(size, 0)));
        if (size > 0 && zip_source_read(target, archive.data(), zip_uint64_t(size)) != size)
            archive.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    if (archive.isEmpty())
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo compactado."));
    return archive;
}

} // namespace zip_archive
