#include "standin/services/sefaz/csc_contribuinte.h"

#include "platform/core/error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSaveFile>

namespace standin::sefaz {

namespace {

QString chaveRegistro(const QString& cnpj, int tpAmb)
{
    return cnpj + QLatin1Char('|') + QString::number(tpAmb);
}

QString novoCodigo()
{
    QString codigo;
    for (int i = 0; i < 4; ++i)
        codigo += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    return codigo.toUpper();
}

} // namespace

CadastroCsc::Registro CadastroCsc::emitir(const QString& cnpj, int tpAmb)
{
    QMutexLocker trava(&m_trava);
    QList<Registro>& registros = m_registros[chaveRegistro(cnpj, tpAmb)];
    if (registros.isEmpty()) {
        registros.append({QStringLiteral("%1").arg(1, 6, 10, QLatin1Char('0')), novoCodigo()});
        gravar();
    }
    return registros.last();
}

std::optional<QString> CadastroCsc::codigo(const QString& cnpj, int tpAmb, const QString& id) const
{
    QMutexLocker trava(&m_trava);
    bool numero = false;
    const qlonglong pedido = id.toLongLong(&numero);
    if (!numero)
        return std::nullopt;
    for (const Registro& r : m_registros.value(chaveRegistro(cnpj, tpAmb)))
        if (r.id.toLongLong() == pedido)
            return r.codigo;
    return std::nullopt;
}

void CadastroCsc::registrar(const QString& cnpj, int tpAmb, const Registro& registro)
{
    QMutexLocker trava(&m_trava);
    m_registros[chaveRegistro(cnpj, tpAmb)].append(registro);
    gravar();
}

void CadastroCsc::guardarEm(const QString& arquivo)
{
    QMutexLocker trava(&m_trava);
    m_arquivo = arquivo;
    QFile existente(arquivo);
    if (!existente.exists()) {
        gravar();
        return;
    }
    if (!existente.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Não foi possível ler os CSC da NFC-e em %1").arg(arquivo));
    const QJsonObject raiz = QJsonDocument::fromJson(existente.readAll()).object();
    for (auto it = raiz.constBegin(); it != raiz.constEnd(); ++it) {
        QList<Registro>& registros = m_registros[it.key()];
        for (const QJsonValue& valor : it.value().toArray()) {
            const QJsonObject r = valor.toObject();
            registros.append({r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("codigo")).toString()});
        }
    }
}

void CadastroCsc::gravar() const
{
    if (m_arquivo.isEmpty())
        return;
    QJsonObject raiz;
    for (auto it = m_registros.constBegin(); it != m_registros.constEnd(); ++it) {
        QJsonArray registros;
        for (const Registro& r : it.value())
            registros.append(QJsonObject{{QStringLiteral("id"), r.id}, {QStringLiteral("codigo"), r.codigo}});
        raiz.insert(it.key(), registros);
    }
    QSaveFile arquivo(m_arquivo);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(QJsonDocument(raiz).toJson()) < 0 || !arquivo.commit() ||
        !QFile::setPermissions(m_arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw platform::Error(QStringLiteral("Não foi possível gravar os CSC da NFC-e em %1").arg(m_arquivo));
}

ConsultaCsc consultaPortal(std::shared_ptr<CadastroCsc> cadastro)
{
    return [cadastro](const QString& cnpj, int tpAmb) {
        const CadastroCsc::Registro r = cadastro->emitir(cnpj, tpAmb);
        return std::pair<QString, QString>(r.id, r.codigo);
    };
}

} // namespace standin::sefaz
