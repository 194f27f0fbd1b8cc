#include "standin/services/sefaz/autoridade_interna.h"

#include <QDateTime>

namespace standin::sefaz::interno {

namespace {

QString digitos(int valor, int quantos)
{
    return QStringLiteral("%1").arg(valor, quantos, 10, QLatin1Char('0'));
}

} // namespace

QString campoDivergenteChave(const Identidade& id, const QString& codigo, const NomesChave& nomes)
{
    const DocumentoSim& d = id.documento;
    const QString& chave = d.chave;
    if (!chaveBemFormada(chave))
        return QStringLiteral("chave de acesso com formato inválido");
    if (digitoChave(chave.left(43)) != chave.right(1).toInt())
        return QStringLiteral("dígito verificador da chave");
    if (chave.left(2) != digitos(d.cUF, 2))
        return QStringLiteral("cUF difere da chave");
    const QDateTime emissao = QDateTime::fromString(d.dhEmi, Qt::ISODate);
    if (!emissao.isValid() || chave.mid(2, 4) != d.dhEmi.mid(2, 2) + d.dhEmi.mid(5, 2))
        return QStringLiteral("ano e mês de dhEmi diferem da chave");
    if (chave.mid(6, 14) != d.cnpj.rightJustified(14, QLatin1Char('0')))
        return QStringLiteral("CNPJ do emitente difere da chave");
    if (chave.mid(20, 2) != digitos(d.modelo, 2))
        return QStringLiteral("modelo difere da chave");
    if (chave.mid(22, 3) != digitos(d.serie, 3))
        return QStringLiteral("série difere da chave");
    if (chave.mid(25, 9) != digitos(d.numero, 9))
        return QStringLiteral("%1 difere da chave").arg(nomes.numero);
    if (chave.mid(34, 1) != QString::number(d.tpEmis))
        return QStringLiteral("tpEmis difere da chave");
    if (chave.mid(35, 8) != codigo)
        return QStringLiteral("%1 difere da chave").arg(nomes.codigo);
    if (codigo == digitos(d.numero, 8))
        return QStringLiteral("%1 igual ao número %2").arg(nomes.codigo, nomes.documento);
    if (chave.right(1) != id.cDV)
        return QStringLiteral("cDV difere da chave");
    return {};
}

} // namespace standin::sefaz::interno
