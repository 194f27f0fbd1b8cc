#pragma once

#include <QDate>
#include <QString>

// The NFS-e kit's own database (the data source "EdocNFSe" of the installation): its table
// TspdNFSe of the RPS the kit sent, with their city-hall status. A SQLite file here; opened for
// each use and closed again, so that the kit and the module never hold it at once longer than a
// statement.
namespace kit {

class BaseLocalNFSe
{
public:
    explicit BaseLocalNFSe(const QString& arquivo);
    ~BaseLocalNFSe();
    BaseLocalNFSe(const BaseLocalNFSe&) = delete;
    BaseLocalNFSe& operator=(const BaseLocalNFSe&) = delete;

    // Records the key typed for an RPS the city hall rejected: every row of `nrps` still
    // "REJEITADA" becomes "ENVIADA", with the key and the day in nprotocolo. The number of rows
    // changed (0: no rejected RPS of that number). Raises platform::Error when the file cannot
    // be opened or written.
    int aplicarChave(const QString& nrps, const QString& chave, const QDate& dia);

    // An RPS as the kit records it when it sends one (for the stand-in's and the tests' use).
    void registrarRps(const QString& nrps, const QString& situacao);
    // The row of an RPS: situacao, nprotocolo, dtautorizacao (yyyy-MM-dd), nnota, codverificacao.
    struct Rps
    {
        QString situacao, nprotocolo, dtautorizacao, nnota, codverificacao;
    };
    Rps rps(const QString& nrps) const;

private:
    QString m_conexao;
};

} // namespace kit
