#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace standin::sefaz {

// The NFC-e security codes (CSC) a state issued to its taxpayers, by CNPJ and environment: the
// taxpayer asks the state's portal for one, gets its id and code, and sets both where its NFC-e
// are signed; the authority checks each QR code's hash with the code of the id the QR code names.
class CadastroCsc
{
public:
    struct Registro
    {
        QString id;     // six digits, "000001"
        QString codigo; // the secret itself
    };

    // The emitter's code for the environment (1 production, 2 homologation): the last one issued,
    // else a new one issued now.
    Registro emitir(const QString& cnpj, int tpAmb);
    // The code the state issued under that id (compared as a number, "1" is "000001"); none for
    // an id it never issued to the emitter.
    std::optional<QString> codigo(const QString& cnpj, int tpAmb, const QString& id) const;
    void registrar(const QString& cnpj, int tpAmb, const Registro& registro);
    // Kept in this file (readable by its owner only) between runs: read now, written at every
    // code issued. Raises platform::Error when it cannot be read or written.
    void guardarEm(const QString& arquivo);

private:
    void gravar() const;

    mutable QMutex m_trava;
    QHash<QString, QList<Registro>> m_registros; // "<CNPJ>|<tpAmb>"
    QString m_arquivo;
};

// The id and code of the emitter's CSC as a fiscal-document server configured from the state's
// portal holds them, by CNPJ and environment.
using ConsultaCsc = std::function<std::pair<QString, QString>(const QString& cnpj, int tpAmb)>;
ConsultaCsc consultaPortal(std::shared_ptr<CadastroCsc> cadastro);

} // namespace standin::sefaz
