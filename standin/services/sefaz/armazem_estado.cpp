#include "standin/services/sefaz/armazem_estado.h"

#include "standin/services/sefaz/sefaz_dados.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QUuid>
#include <cstdio>

#include <sqlite3.h>

namespace standin::sefaz {

namespace {

const QByteArray kCabecalhoSqlite("SQLite format 3", 16); // with its NUL
const int kEsperaMs = 30000;

const char* const kEsquema = "CREATE TABLE meta(nome TEXT PRIMARY KEY, valor TEXT NOT NULL);"
                             "CREATE TABLE documentos(chave TEXT PRIMARY KEY, dados TEXT NOT NULL);"
                             "CREATE TABLE recibos(nrec TEXT PRIMARY KEY, dados TEXT NOT NULL);"
                             "CREATE TABLE inutilizadas(ordem INTEGER PRIMARY KEY, dados TEXT NOT NULL);"
                             "CREATE TABLE contadores(nome TEXT PRIMARY KEY, valor INTEGER NOT NULL);";

QByteArray jsonCompacto(const QJsonObject& objeto)
{
    return QJsonDocument(objeto).toJson(QJsonDocument::Compact);
}

QJsonObject objetoJson(const QByteArray& texto, const QString& tabela)
{
    QJsonParseError erro;
    const QJsonDocument documento = QJsonDocument::fromJson(texto, &erro);
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada ilegível: uma linha de %1 não pôde ser lida (%2)")
                             .arg(tabela, erro.errorString()));
    return documento.object();
}

// One connection to the state file, for one access: opened without creating anything, so a file
// removed since is never silently made anew.
class Conexao
{
public:
    explicit Conexao(const QString& arquivo, bool criar = false) : m_arquivo(arquivo)
    {
        const int modo = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (criar ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &m_banco, modo, nullptr) != SQLITE_OK)
            falhar(QStringLiteral("não pôde ser aberto"));
        sqlite3_busy_timeout(m_banco, kEsperaMs);
        sqlite3_extended_result_codes(m_banco, 0);
    }
    ~Conexao() { sqlite3_close_v2(m_banco); }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    sqlite3* banco() const { return m_banco; }

    void executar(const char* sql)
    {
        const int codigo = sqlite3_exec(m_banco, sql, nullptr, nullptr, nullptr);
        if (codigo != SQLITE_OK)
            falhar(codigo);
    }

    // Each cause in its own words: a lock held by another process is not a file that may not be
    // written, nor a full disk.
    [[noreturn]] void falhar(int codigo) const
    {
        switch (codigo) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada bloqueado por outro processo: %1").arg(m_arquivo));
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada ilegível: %1 não é um estado válido").arg(m_arquivo));
        case SQLITE_READONLY:
        case SQLITE_PERM:
            throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada sem permissão de gravação: %1 (verifique as "
                                            "permissões do arquivo e da sua pasta)")
                                 .arg(m_arquivo));
        case SQLITE_FULL:
            throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada não pôde ser gravado: o disco de %1 está cheio")
                                 .arg(m_arquivo));
        case SQLITE_IOERR:
            falhar(QStringLiteral("não pôde ser lido ou gravado (erro de entrada e saída)"));
        default:
            falhar(QStringLiteral("falhou"));
        }
    }
    [[noreturn]] void falhar(const QString& oQue) const
    {
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada %1: %2 (%3)")
                             .arg(oQue, m_arquivo,
                                  QString::fromUtf8(m_banco ? sqlite3_errmsg(m_banco) : "sem memória")));
    }

private:
    QString m_arquivo;
    sqlite3* m_banco = nullptr;
};

class Comando
{
public:
    Comando(Conexao& conexao, const char* sql) : m_conexao(conexao)
    {
        const int codigo = sqlite3_prepare_v2(conexao.banco(), sql, -1, &m_comando, nullptr);
        if (codigo != SQLITE_OK)
            conexao.falhar(codigo);
    }
    ~Comando() { sqlite3_finalize(m_comando); }
    Comando(const Comando&) = delete;
    Comando& operator=(const Comando&) = delete;

    Comando& texto(int indice, const QByteArray& valor)
    {
        sqlite3_bind_text(m_comando, indice, valor.constData(), int(valor.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Comando& inteiro(int indice, qint64 valor)
    {
        sqlite3_bind_int64(m_comando, indice, valor);
        return *this;
    }
    // One more row; false at the end.
    bool linha()
    {
        const int codigo = sqlite3_step(m_comando);
        if (codigo == SQLITE_ROW)
            return true;
        if (codigo != SQLITE_DONE)
            m_conexao.falhar(codigo);
        return false;
    }
    // Runs a statement that returns nothing, ready to run again with new values.
    void executar()
    {
        linha();
        sqlite3_reset(m_comando);
        sqlite3_clear_bindings(m_comando);
    }
    QByteArray coluna(int indice) const
    {
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_comando, indice)),
                          sqlite3_column_bytes(m_comando, indice));
    }
    qint64 colunaInteira(int indice) const { return sqlite3_column_int64(m_comando, indice); }

private:
    Conexao& m_conexao;
    sqlite3_stmt* m_comando = nullptr;
};

// A transaction of the file, undone unless confirmed. A writer takes the file's write lock at the
// start, so two processes never judge from the same state and keep only one's answer.
class Transacao
{
public:
    Transacao(Conexao& conexao, bool gravar) : m_conexao(conexao)
    {
        m_conexao.executar(gravar ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transacao()
    {
        if (!m_confirmada)
            sqlite3_exec(m_conexao.banco(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    void confirmar()
    {
        m_conexao.executar("COMMIT");
        m_confirmada = true;
    }

private:
    Conexao& m_conexao;
    bool m_confirmada = false;
};

QString meta(Conexao& conexao, const char* nome)
{
    Comando comando(conexao, "SELECT valor FROM meta WHERE nome = ?");
    comando.texto(1, nome);
    return comando.linha() ? QString::fromUtf8(comando.coluna(0)) : QString();
}

void gravarMeta(Conexao& conexao, const char* nome, const QString& valor)
{
    Comando(conexao, "INSERT OR REPLACE INTO meta(nome, valor) VALUES (?, ?)").texto(1, nome).texto(2, valor.toUtf8()).executar();
}

// The whole state into a new, empty file.
void gravarTudo(Conexao& conexao, const EstadoSefaz& estado)
{
    Transacao transacao(conexao, true);
    conexao.executar(kEsquema);
    gravarMeta(conexao, "formato", QStringLiteral("1"));
    gravarMeta(conexao, "identidade", QUuid::createUuid().toString(QUuid::WithoutBraces));
    gravarMeta(conexao, "geracao", QStringLiteral("0"));
    Comando documento(conexao, "INSERT INTO documentos(chave, dados) VALUES (?, ?)");
    for (const DocumentoSim& d : estado.documentos)
        documento.texto(1, d.chave.toUtf8()).texto(2, jsonCompacto(d.json())).executar();
    Comando recibo(conexao, "INSERT INTO recibos(nrec, dados) VALUES (?, ?)");
    for (const ReciboSim& r : estado.recibos)
        recibo.texto(1, r.nRec.toUtf8()).texto(2, jsonCompacto(r.json())).executar();
    Comando faixa(conexao, "INSERT INTO inutilizadas(ordem, dados) VALUES (?, ?)");
    for (qsizetype i = 0; i < estado.inutilizadas.size(); ++i)
        faixa.inteiro(1, i).texto(2, jsonCompacto(estado.inutilizadas.at(i).json())).executar();
    Comando contador(conexao, "INSERT INTO contadores(nome, valor) VALUES (?, ?)");
    for (auto i = estado.contadores.cbegin(); i != estado.contadores.cend(); ++i)
        contador.texto(1, i.key().toUtf8()).inteiro(2, i.value()).executar();
    transacao.confirmar();
}

// A new state file made beside `arquivo` and put in its place in one rename: readers see the old
// file or the whole new one, never a half-made one.
void criarArquivo(const QString& arquivo, const EstadoSefaz& estado)
{
    const QString novo = arquivo + QStringLiteral(".novo");
    QFile::remove(novo);
    try {
        Conexao conexao(novo, true);
        gravarTudo(conexao, estado);
    } catch (...) {
        QFile::remove(novo);
        throw;
    }
    if (std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(arquivo).constData()) != 0) {
        QFile::remove(novo);
        throw ErroEstado(QStringLiteral("Não foi possível criar o estado da SEFAZ simulada em %1").arg(arquivo));
    }
}

// The state file's folder must be there and take writing (SQLite writes its journal, the start
// its lock file there): checked before either, which would take its faults for locks.
void verificarPasta(const QString& arquivo)
{
    const QFileInfo pasta(QFileInfo(arquivo).absolutePath());
    if (!pasta.isDir())
        throw ErroEstado(QStringLiteral("A pasta do estado da SEFAZ simulada %1 não existe mais (restaure-a com o arquivo)")
                             .arg(pasta.absoluteFilePath()));
    if (!pasta.isWritable())
        throw ErroEstado(QStringLiteral("A pasta do estado da SEFAZ simulada %1 não aceita gravação (verifique as permissões)")
                             .arg(pasta.absoluteFilePath()));
}

// Why the file cannot be used now, checked before SQLite sees it: SQLite would take a file
// emptied by someone for a new database.
void verificarArquivo(const QString& arquivo)
{
    verificarPasta(arquivo);
    const QFileInfo info(arquivo);
    if (!info.exists())
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada ausente: %1 não existe mais; os documentos que "
                                        "ela conhecia não são esquecidos em silêncio (restaure o arquivo)")
                             .arg(arquivo));
    if (info.size() == 0)
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada vazio: %1 foi esvaziado; os documentos que ela "
                                        "conhecia não são esquecidos em silêncio (restaure o arquivo)")
                             .arg(arquivo));
}

// Earlier versions named the state file "sefaz.json" whatever it held (JSON first, then SQLite):
// a state file missing under its name is that one, when its folder still has it.
void adotarNomeAnterior(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    const QString anterior = info.absoluteDir().filePath(QString::fromLatin1(kNomeEstadoAnterior));
    if (info.exists() || info.fileName() == QLatin1String(kNomeEstadoAnterior) || !QFileInfo::exists(anterior))
        return;
    if (!QFile::rename(anterior, arquivo))
        throw ErroEstado(QStringLiteral("Não foi possível renomear o estado anterior da SEFAZ simulada %1 para %2")
                             .arg(anterior, arquivo));
}

template <typename Mapa, typename Gravar, typename Apagar>
void gravarDiferencas(const Mapa& antes, const Mapa& depois, Gravar gravar, Apagar apagar)
{
    for (auto i = depois.cbegin(); i != depois.cend(); ++i) {
        const auto anterior = antes.constFind(i.key());
        if (anterior == antes.cend() || !(*anterior == i.value()))
            gravar(i.key(), i.value());
    }
    for (auto i = antes.cbegin(); i != antes.cend(); ++i)
        if (!depois.contains(i.key()))
            apagar(i.key());
}

} // namespace

// What was last read from the file, and which version of which file it was.
struct ArmazemEstado::Memoria
{
    EstadoSefaz estado;
    QString identidade;
    qint64 geracao = -1;
};

void ArmazemEstado::preparar(const QString& arquivo, bool primeiraExecucao)
{
    // Under a lock of its own, so that two processes starting together never both create or
    // convert the file.
    verificarPasta(arquivo);
    QLockFile trava(arquivo + QStringLiteral(".lock"));
    trava.setStaleLockTime(kEsperaMs);
    if (!trava.tryLock(kEsperaMs)) {
        if (trava.error() == QLockFile::LockFailedError)
            throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada bloqueado por outro processo: %1").arg(arquivo));
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada: não foi possível criar a trava %1.lock (%2)")
                             .arg(arquivo, trava.error() == QLockFile::PermissionError
                                               ? QStringLiteral("sem permissão de gravação na pasta")
                                               : QStringLiteral("erro desconhecido")));
    }
    adotarNomeAnterior(arquivo);
    QFile existente(arquivo);
    if (!existente.exists()) {
        if (!primeiraExecucao)
            throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada ausente: %1 não existe. Os documentos, eventos "
                                            "e protocolos que ela conhecia não são esquecidos em silêncio: restaure "
                                            "o arquivo, ou informe que esta é a primeira execução.")
                                 .arg(arquivo));
        criarArquivo(arquivo, EstadoSefaz());
        return;
    }
    if (!existente.open(QIODevice::ReadOnly))
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada ilegível: %1 não pôde ser aberto").arg(arquivo));
    if (existente.peek(kCabecalhoSqlite.size()) == kCabecalhoSqlite)
        return;
    // An authority of an earlier version kept its state as one JSON document.
    const QByteArray conteudo = existente.readAll();
    existente.close();
    if (conteudo.trimmed().isEmpty())
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada vazio: %1 foi esvaziado; os documentos que ela "
                                        "conhecia não são esquecidos em silêncio (restaure o arquivo)")
                             .arg(arquivo));
    EstadoSefaz estado;
    try {
        estado = EstadoSefaz::ler(conteudo);
    } catch (const ErroEstado& erro) {
        throw ErroEstado(erro.message() + QStringLiteral(" (%1)").arg(arquivo));
    }
    const QString anterior = arquivo + QStringLiteral(".anterior");
    QFile::remove(anterior);
    if (!QFile::copy(arquivo, anterior))
        throw ErroEstado(QStringLiteral("Não foi possível guardar o estado anterior da SEFAZ simulada em %1").arg(anterior));
    criarArquivo(arquivo, estado);
}

ArmazemEstado::ArmazemEstado(const QString& arquivo) : m_arquivo(arquivo), m_memoria(std::make_unique<Memoria>()) {}

ArmazemEstado::~ArmazemEstado() = default;

void ArmazemEstado::acessar(bool gravar, const std::function<void(EstadoSefaz&)>& trabalho)
{
    verificarArquivo(m_arquivo);
    Conexao conexao(m_arquivo);
    Transacao transacao(conexao, gravar);

    // Read again only what another process may have changed: here, everything, but only when the
    // file is not the one, or not at the version, last read.
    const QString identidade = meta(conexao, "identidade");
    const qint64 geracao = meta(conexao, "geracao").toLongLong();
    if (identidade.isEmpty())
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada ilegível: %1 não é um estado válido").arg(m_arquivo));
    if (identidade != m_memoria->identidade || geracao != m_memoria->geracao) {
        EstadoSefaz lido;
        Comando documentos(conexao, "SELECT dados FROM documentos");
        while (documentos.linha()) {
            const DocumentoSim d = DocumentoSim::deJson(objetoJson(documentos.coluna(0), QStringLiteral("documentos")));
            lido.documentos.insert(d.chave, d);
        }
        Comando recibos(conexao, "SELECT dados FROM recibos");
        while (recibos.linha()) {
            const ReciboSim r = ReciboSim::deJson(objetoJson(recibos.coluna(0), QStringLiteral("recibos")));
            lido.recibos.insert(r.nRec, r);
        }
        Comando faixas(conexao, "SELECT dados FROM inutilizadas ORDER BY ordem");
        while (faixas.linha())
            lido.inutilizadas.append(FaixaInutilizada::deJson(objetoJson(faixas.coluna(0), QStringLiteral("inutilizadas"))));
        Comando contadores(conexao, "SELECT nome, valor FROM contadores");
        while (contadores.linha())
            lido.contadores.insert(QString::fromUtf8(contadores.coluna(0)), contadores.colunaInteira(1));
        m_memoria->estado = std::move(lido);
        m_memoria->identidade = identidade;
        m_memoria->geracao = geracao;
    }

    EstadoSefaz atual = m_memoria->estado;
    trabalho(atual);
    if (!gravar)
        return;

    // Only the rows that changed are written: a request's cost does not grow with what the
    // authority holds.
    const EstadoSefaz& antes = m_memoria->estado;
    {
        Comando grava(conexao, "INSERT OR REPLACE INTO documentos(chave, dados) VALUES (?, ?)");
        Comando apaga(conexao, "DELETE FROM documentos WHERE chave = ?");
        gravarDiferencas(
            antes.documentos, atual.documentos,
            [&](const QString& chave, const DocumentoSim& d) { grava.texto(1, chave.toUtf8()).texto(2, jsonCompacto(d.json())).executar(); },
            [&](const QString& chave) { apaga.texto(1, chave.toUtf8()).executar(); });
    }
    {
        Comando grava(conexao, "INSERT OR REPLACE INTO recibos(nrec, dados) VALUES (?, ?)");
        Comando apaga(conexao, "DELETE FROM recibos WHERE nrec = ?");
        gravarDiferencas(
            antes.recibos, atual.recibos,
            [&](const QString& nRec, const ReciboSim& r) { grava.texto(1, nRec.toUtf8()).texto(2, jsonCompacto(r.json())).executar(); },
            [&](const QString& nRec) { apaga.texto(1, nRec.toUtf8()).executar(); });
    }
    if (!(antes.inutilizadas == atual.inutilizadas)) {
        conexao.executar("DELETE FROM inutilizadas");
        Comando faixa(conexao, "INSERT INTO inutilizadas(ordem, dados) VALUES (?, ?)");
        for (qsizetype i = 0; i < atual.inutilizadas.size(); ++i)
            faixa.inteiro(1, i).texto(2, jsonCompacto(atual.inutilizadas.at(i).json())).executar();
    }
    {
        Comando grava(conexao, "INSERT OR REPLACE INTO contadores(nome, valor) VALUES (?, ?)");
        Comando apaga(conexao, "DELETE FROM contadores WHERE nome = ?");
        gravarDiferencas(
            antes.contadores, atual.contadores,
            [&](const QString& nome, qint64 valor) { grava.texto(1, nome.toUtf8()).inteiro(2, valor).executar(); },
            [&](const QString& nome) { apaga.texto(1, nome.toUtf8()).executar(); });
    }
    gravarMeta(conexao, "geracao", QString::number(geracao + 1));
    transacao.confirmar();
    m_memoria->estado = std::move(atual);
    m_memoria->geracao = geracao + 1;
}

} // namespace standin::sefaz
