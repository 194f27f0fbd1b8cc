#pragma once

// The authority's state on disk: an SQLite file with a row per document, receipt, disabled range
// and counter, shared by the processes that serve the authority.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace standin::sefaz {

struct EstadoSefaz;

// The state file's name in a kit folder (the demo's ".data/kit/sefaz.sqlite"), and the name it
// had in earlier versions, taken over at the first start that misses the new one.
inline constexpr char kNomeEstado[] = "sefaz.sqlite";
inline constexpr char kNomeEstadoAnterior[] = "sefaz.json";

class ArmazemEstado
{
public:
    // Makes the file at `arquivo` ready, under its lock: a missing one taken from its earlier name
    // (kNomeEstadoAnterior, renamed), created when still missing and `primeiraExecucao` says so, an
    // older state file in JSON converted in place (the JSON kept beside it as
    // "<arquivo>.anterior"). Raises ErroEstado for a file that is missing on a later run, empty or
    // unreadable, and for a folder that is not there or may not be written, each in its words.
    static void preparar(const QString& arquivo, bool primeiraExecucao);

    explicit ArmazemEstado(const QString& arquivo);
    ~ArmazemEstado();
    ArmazemEstado(const ArmazemEstado&) = delete;
    ArmazemEstado& operator=(const ArmazemEstado&) = delete;

    // Runs `trabalho` on the current state inside one transaction of the file (written ones wait
    // for every other writer); when `gravar`, what it changed is written and committed, or nothing
    // is. What was read stays in memory while no other process changes the file, so a request
    // costs the same however many documents the authority holds. A file that went missing, empty,
    // locked for too long or unreadable raises ErroEstado.
    void acessar(bool gravar, const std::function<void(EstadoSefaz&)>& trabalho);

private:
    struct Memoria;
    QString m_arquivo;
    std::unique_ptr<Memoria> m_memoria;
};

} // namespace standin::sefaz
