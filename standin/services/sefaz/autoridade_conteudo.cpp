#include "standin/services/sefaz/autoridade_interna.h"

#include <cmath>

namespace standin::sefaz::interno {

namespace {

// The issue modes a key of each model may carry.
bool tipoEmissaoDoModelo(int modelo, QChar tpEmis)
{
    switch (modelo) {
    case 57:
        return QStringLiteral("14578").contains(tpEmis);
    case 58:
        return QStringLiteral("12").contains(tpEmis);
    default:
        return QStringLiteral("1234679").contains(tpEmis);
    }
}

// The emitter's number in a key: a CNPJ, or a CPF written with three zeros before it.
bool emitenteDaChaveValido(const QString& numero)
{
    return kit::cnpjValido(numero) || (numero.startsWith(QLatin1String("000")) && kit::cpfValido(numero.mid(3)));
}

Recusa recusaChave(const char* cStat, const char* texto, const QString& chave, const QString& defeito)
{
    return Recusa{QString::fromLatin1(cStat), QString::fromLatin1(texto).arg(chave, defeito)};
}

} // namespace

QDomElement elementoEm(const QDomElement& pai, const QString& caminho)
{
    QDomElement atual = pai;
    for (const QString& nome : caminho.split(QLatin1Char('/'))) {
        if (atual.isNull())
            break;
        atual = atual.firstChildElement(nome);
    }
    return atual;
}

QString textoEm(const QDomElement& pai, const QString& caminho)
{
    return elementoEm(pai, caminho).text().trimmed();
}

QList<QDomElement> filhosChamados(const QDomElement& pai, const QString& nome)
{
    QList<QDomElement> encontrados;
    for (QDomElement filho = pai.firstChildElement(nome); !filho.isNull(); filho = filho.nextSiblingElement(nome))
        encontrados.append(filho);
    return encontrados;
}

qint64 centavos(const QDomElement& elemento)
{
    return std::llround(elemento.text().trimmed().toDouble() * 100.0);
}

QDomElement grupoPrincipal(QDomDocument& documento, const QString& xml, const QString& nome)
{
    if (!documento.setContent(semDeclaracao(xml)) || !documento.doctype().name().isEmpty())
        return {};
    return documento.documentElement().firstChildElement(nome);
}

QString defeitoDaChave(const QString& chave, int modelo)
{
    if (!chaveBemFormada(chave))
        return QStringLiteral("Chave com formato invalido");
    const QString emitente = chave.mid(6, 14);
    if (emitente == QString(14, QLatin1Char('0')) || !emitenteDaChaveValido(emitente))
        return QStringLiteral("CNPJ/CPF zerado ou invalido");
    const int mes = chave.mid(4, 2).toInt();
    if (mes < 1 || mes > 12)
        return QStringLiteral("Mes invalido");
    if (chave.mid(20, 2).toInt() != modelo)
        return QStringLiteral("Modelo diferente de %1").arg(modelo);
    if (chave.mid(25, 9).toInt() == 0)
        return QStringLiteral("Numero zerado");
    if (!tipoEmissaoDoModelo(modelo, chave.at(34)))
        return QStringLiteral("Tipo de emissao invalido");
    if (siglaUF(chave.left(2).toInt()).isEmpty())
        return QStringLiteral("UF invalida");
    if (digitoChave(chave.left(43)) != chave.right(1).toInt())
        return QStringLiteral("DV invalido");
    return {};
}

std::optional<Recusa> verificarEmitente(const Contexto& contexto, const QDomElement& emitente)
{
    const QString cnpj = textoEm(emitente, QStringLiteral("CNPJ"));
    if (!cnpj.isEmpty() && !kit::cnpjValido(cnpj))
        return Recusa{QStringLiteral("207"), QStringLiteral("Rejeicao: CNPJ do emitente invalido")};
    const QString uf = textoEm(emitente, QStringLiteral("enderEmit/UF"));
    if (!uf.isEmpty() && uf.compare(contexto.uf, Qt::CaseInsensitive) != 0)
        return Recusa{QStringLiteral("247"), QStringLiteral("Rejeicao: Sigla da UF do Emitente diverge da UF autorizadora")};
    return std::nullopt;
}

std::optional<Recusa> verificarDestinatario(const QDomElement& destinatario)
{
    const QString cnpj = textoEm(destinatario, QStringLiteral("CNPJ"));
    if (!cnpj.isEmpty() && !kit::cnpjValido(cnpj))
        return Recusa{QStringLiteral("208"), QStringLiteral("Rejeicao: CNPJ do destinatario invalido")};
    const QString cpf = textoEm(destinatario, QStringLiteral("CPF"));
    if (!cpf.isEmpty() && !kit::cpfValido(cpf))
        return Recusa{QStringLiteral("237"), QStringLiteral("Rejeicao: CPF do destinatario invalido")};
    return std::nullopt;
}

std::optional<Recusa> verificarConteudoMDFe(const Contexto& contexto, const DocumentoSim& d)
{
    QDomDocument documento;
    const QDomElement info = grupoPrincipal(documento, d.xml, QStringLiteral("infMDFe"));
    if (auto recusa = verificarEmitente(contexto, info.firstChildElement(QStringLiteral("emit"))))
        return recusa;

    // What a manifest lists: each listed key judged, then the totals' count of each kind (a count
    // left out is none: the layout leaves it out when there are none).
    struct Listados
    {
        const char* grupo;
        const char* chave;
        int modelo;
        const char* cStatChave;
        const char* textoChave;
        const char* total;
        const char* cStatTotal;
        const char* textoTotal;
        int quantos = 0;
    };
    Listados listados[] = {
        {"infCTe", "chCTe", 57, "601", "Rejeicao: Chave de acesso do CT-e informada invalida [chCTe:%1 Motivo: %2]", "qCTe",
         "662", "Rejeicao: Quantidade de CT-e informada no totalizador difere da quantidade de CT-e relacionados"},
        {"infNFe", "chNFe", 55, "604", "Rejeicao: Chave de acesso da NF-e informada invalida [chNFe:%1 Motivo: %2]", "qNFe",
         "663", "Rejeicao: Quantidade de NF-e informada no totalizador difere da quantidade de NF-e relacionadas"},
        {"infMDFeTransp", "chMDFe", 58, "649",
         "Rejeicao: Chave de acesso de MDF-e informada invalida [chMDFe:%1 Motivo: %2]", "qMDFe", "664",
         "Rejeicao: Quantidade de MDF-e informada no totalizador difere da quantidade de MDF-e relacionados"},
    };
    for (const QDomElement& municipio :
         filhosChamados(info.firstChildElement(QStringLiteral("infDoc")), QStringLiteral("infMunDescarga")))
        for (Listados& tipo : listados)
            for (const QDomElement& documento : filhosChamados(municipio, QLatin1String(tipo.grupo))) {
                ++tipo.quantos;
                const QString chave = textoEm(documento, QLatin1String(tipo.chave));
                if (const QString defeito = defeitoDaChave(chave, tipo.modelo); !defeito.isEmpty())
                    return recusaChave(tipo.cStatChave, tipo.textoChave, chave, defeito);
            }
    const QDomElement totais = info.firstChildElement(QStringLiteral("tot"));
    for (const Listados& tipo : listados)
        if (textoEm(totais, QLatin1String(tipo.total)).toInt() != tipo.quantos)
            return Recusa{QString::fromLatin1(tipo.cStatTotal), QString::fromLatin1(tipo.textoTotal)};
    return std::nullopt;
}

std::optional<Recusa> verificarConteudoCTe(const Contexto& contexto, const DocumentoSim& d)
{
    QDomDocument documento;
    const QDomElement info = grupoPrincipal(documento, d.xml, QStringLiteral("infCte"));
    if (auto recusa = verificarEmitente(contexto, info.firstChildElement(QStringLiteral("emit"))))
        return recusa;
    if (auto recusa = verificarDestinatario(info.firstChildElement(QStringLiteral("dest"))))
        return recusa;

    for (const QDomElement& nfe :
         filhosChamados(elementoEm(info, QStringLiteral("infCTeNorm/infDoc")), QStringLiteral("infNFe"))) {
        const QString chave = textoEm(nfe, QStringLiteral("chave"));
        if (const QString defeito = defeitoDaChave(chave, 55); !defeito.isEmpty())
            return recusaChave("843", "Rejeicao: Chave de acesso da NF-e transportada invalida [chNFe:%1 Motivo: %2]",
                               chave, defeito);
    }

    const QDomElement prestacao = info.firstChildElement(QStringLiteral("vPrest"));
    const qint64 total = centavos(prestacao.firstChildElement(QStringLiteral("vTPrest")));
    if (centavos(prestacao.firstChildElement(QStringLiteral("vRec"))) > total)
        return Recusa{QStringLiteral("531"),
                      QStringLiteral("Rejeicao: Valor a receber deve ser menor ou igual Valor da Prestacao")};
    const QList<QDomElement> componentes = filhosChamados(prestacao, QStringLiteral("Comp"));
    qint64 somaComponentes = 0;
    for (const QDomElement& componente : componentes)
        somaComponentes += centavos(componente.firstChildElement(QStringLiteral("vComp")));
    if (!componentes.isEmpty() && somaComponentes != total)
        return Recusa{QStringLiteral("532"), QStringLiteral("Rejeicao: Somatorio dos componentes do valor da "
                                                            "prestacao difere do valor total da prestacao")};
    return std::nullopt;
}

} // namespace standin::sefaz::interno
