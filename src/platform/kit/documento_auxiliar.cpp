#include "platform/kit/documento_auxiliar.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/erro_kit.h"
#include "platform/report/code128.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QLocale>

namespace kit {

namespace {

using Campos = QList<QPair<QString, QString>>;

const QLocale& brasil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

QString filho(const QDomElement& pai, const QString& caminho)
{
    QDomElement atual = pai;
    for (const QString& parte : caminho.split(QLatin1Char('/')))
        atual = atual.firstChildElement(parte);
    return atual.text();
}

QString valor(const QString& texto, int decimais = 2)
{
    bool ok = false;
    const double numero = texto.toDouble(&ok);
    return ok ? brasil().toString(numero, 'f', decimais) : texto;
}

QString dataHora(const QString& texto)
{
    const QDateTime momento = QDateTime::fromString(texto, Qt::ISODate);
    return momento.isValid() ? momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : texto;
}

QString cnpjFormatado(const QString& digitos)
{
    if (digitos.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(digitos.left(2), digitos.mid(2, 3), digitos.mid(5, 3), digitos.mid(8, 4), digitos.mid(12, 2));
    if (digitos.size() == 11)
        return QStringLiteral("%1.%2.%3-%4").arg(digitos.left(3), digitos.mid(3, 3), digitos.mid(6, 3), digitos.mid(9, 2));
    return digitos;
}

QString chaveEmGrupos(const QString& chave)
{
    QStringList grupos;
    for (qsizetype i = 0; i < chave.size(); i += 4)
        grupos.append(chave.mid(i, 4));
    return grupos.join(QLatin1Char(' '));
}

QString documentoDe(const QDomElement& parte)
{
    const QString cnpj = filho(parte, QStringLiteral("CNPJ"));
    return cnpjFormatado(cnpj.isEmpty() ? filho(parte, QStringLiteral("CPF")) : cnpj);
}

QString enderecoDe(const QDomElement& endereco)
{
    QStringList partes;
    for (const char* campo : {"xLgr", "nro", "xCpl", "xBairro"}) {
        const QString texto = filho(endereco, QString::fromLatin1(campo));
        if (!texto.isEmpty())
            partes.append(texto);
    }
    const QString cidade = filho(endereco, QStringLiteral("xMun"));
    const QString uf = filho(endereco, QStringLiteral("UF"));
    if (!cidade.isEmpty())
        partes.append(cidade + (uf.isEmpty() ? QString() : QStringLiteral(" - ") + uf));
    const QString cep = filho(endereco, QStringLiteral("CEP"));
    if (!cep.isEmpty())
        partes.append(QStringLiteral("CEP ") + cep);
    return partes.join(QStringLiteral(", "));
}

// One page laid out top to bottom: a header, then boxed sections of labelled cells.
class Folha
{
public:
    explicit Folha(report::Page& pagina) : m_pagina(pagina) {}

    static constexpr double kEsquerda = 10;
    static constexpr double kLargura = 190;
    double y = 10;

    void secao(const QString& titulo)
    {
        report::TextStyle estilo;
        estilo.bold = true;
        estilo.pointSize = 7;
        m_pagina.addBox(QRectF(kEsquerda, y, kLargura, 4.5), QColor(225, 225, 225), Qt::black);
        m_pagina.addText(QRectF(kEsquerda + 1, y, kLargura - 2, 4.5), titulo, estilo);
        y += 4.5;
    }

    // Cells of equal width, `colunas` a row.
    void campos(const Campos& lista, int colunas)
    {
        const double largura = kLargura / colunas;
        for (int i = 0; i < lista.size(); ++i) {
            const double x = kEsquerda + (i % colunas) * largura;
            celula(QRectF(x, y, largura, 8.5), lista.at(i).first, lista.at(i).second);
            if (i % colunas == colunas - 1 || i == lista.size() - 1)
                y += 8.5;
        }
    }

    void celula(const QRectF& area, const QString& rotulo, const QString& texto, double tamanho = 8)
    {
        report::TextStyle pequeno;
        pequeno.pointSize = 5.5;
        report::TextStyle normal;
        normal.pointSize = tamanho;
        m_pagina.addBox(area, Qt::transparent, Qt::black);
        m_pagina.addText(QRectF(area.left() + 1, area.top() + 0.3, area.width() - 2, 3), rotulo, pequeno);
        m_pagina.addText(QRectF(area.left() + 1, area.top() + 3.2, area.width() - 2, area.height() - 3.4), texto,
                         normal);
    }

    // A table: a header row and the rows, each column with its share of the width.
    void tabela(const QStringList& titulos, const QList<double>& pesos, const QList<QStringList>& linhas, int limite)
    {
        double soma = 0;
        for (const double p : pesos)
            soma += p;
        report::TextStyle cabecalho;
        cabecalho.pointSize = 5.5;
        cabecalho.bold = true;
        report::TextStyle corpo;
        corpo.pointSize = 6.5;
        const auto linha = [&](const QStringList& textos, const report::TextStyle& estilo) {
            double x = kEsquerda;
            for (int c = 0; c < titulos.size(); ++c) {
                const double largura = kLargura * pesos.value(c) / soma;
                m_pagina.addText(QRectF(x + 0.5, y, largura - 1, 3.6), textos.value(c), estilo);
                x += largura;
            }
            m_pagina.addLine(QPointF(kEsquerda, y + 3.8), QPointF(kEsquerda + kLargura, y + 3.8), 0.1);
            y += 4;
        };
        linha(titulos, cabecalho);
        for (int i = 0; i < linhas.size() && i < limite; ++i)
            linha(linhas.at(i), corpo);
        if (linhas.size() > limite)
            linha({QStringLiteral("... e mais %1").arg(linhas.size() - limite)}, corpo);
        y += 1;
    }

    void paragrafo(const QString& texto, double altura)
    {
        report::TextStyle estilo;
        estilo.pointSize = 7;
        estilo.wrap = true;
        estilo.alignment = Qt::AlignLeft | Qt::AlignTop;
        m_pagina.addBox(QRectF(kEsquerda, y, kLargura, altura), Qt::transparent, Qt::black);
        m_pagina.addText(QRectF(kEsquerda + 1, y + 0.5, kLargura - 2, altura - 1), texto, estilo);
        y += altura;
    }

    // Emitter block (logo, name, document, address) beside the document's title and the key.
    void cabecalho(const QString& titulo, const QString& subtitulo, const QDomElement& emitente,
                   const QString& enderecoTag, const QString& logotipo, const QString& chave)
    {
        const double altura = 34;
        m_pagina.addBox(QRectF(kEsquerda, y, 95, altura), Qt::transparent, Qt::black);
        double xTexto = kEsquerda + 2;
        const QImage logo = logotipo.isEmpty() ? QImage() : QImage(logotipo);
        if (!logo.isNull()) {
            m_pagina.addImage(QRectF(kEsquerda + 2, y + 2, 24, 24), logo);
            xTexto += 26;
        }
        report::TextStyle nome;
        nome.bold = true;
        nome.pointSize = 9;
        nome.wrap = true;
        nome.alignment = Qt::AlignLeft | Qt::AlignTop;
        report::TextStyle detalhe;
        detalhe.pointSize = 7;
        detalhe.wrap = true;
        detalhe.alignment = Qt::AlignLeft | Qt::AlignTop;
        const double largura = kEsquerda + 93 - xTexto;
        m_pagina.addText(QRectF(xTexto, y + 2, largura, 10), filho(emitente, QStringLiteral("xNome")), nome);
        m_pagina.addText(QRectF(xTexto, y + 12, largura, 20),
                         QStringLiteral("CNPJ/CPF: %1   IE: %2\n%3")
                             .arg(documentoDe(emitente), filho(emitente, QStringLiteral("IE")),
                                  enderecoDe(emitente.firstChildElement(enderecoTag))),
                         detalhe);

        const QRectF titulos(kEsquerda + 95, y, 95, 12);
        m_pagina.addBox(titulos, Qt::transparent, Qt::black);
        report::TextStyle grande;
        grande.bold = true;
        grande.pointSize = 14;
        grande.alignment = Qt::AlignCenter;
        m_pagina.addText(QRectF(titulos.left(), titulos.top() + 0.5, titulos.width(), 6.5), titulo, grande);
        report::TextStyle sub;
        sub.pointSize = 6;
        sub.alignment = Qt::AlignCenter;
        m_pagina.addText(QRectF(titulos.left(), titulos.top() + 7, titulos.width(), 4.5), subtitulo, sub);

        const QRectF barras(kEsquerda + 95, y + 12, 95, 13);
        m_pagina.addBox(barras, Qt::transparent, Qt::black);
        if (!chave.isEmpty())
            report::addCode128(m_pagina, barras.adjusted(6, 1.5, -6, -1.5), chave);
        celula(QRectF(kEsquerda + 95, y + 25, 95, altura - 25), QStringLiteral("CHAVE DE ACESSO"), chaveEmGrupos(chave),
               8);
        y += altura;
    }

    // Large text across the page, for the state and for documents without fiscal value.
    void marca(const QString& texto, double topo, const QColor& cor)
    {
        report::TextStyle estilo;
        estilo.bold = true;
        estilo.pointSize = 30;
        estilo.color = cor;
        estilo.alignment = Qt::AlignCenter;
        m_pagina.addText(QRectF(kEsquerda, topo, kLargura, 16), texto, estilo);
    }

private:
    report::Page& m_pagina;
};

QDomElement elementoInfo(const QDomDocument& documento, const QString& nome)
{
    return documento.elementsByTagName(nome).item(0).toElement();
}

QString marcaDoEstado(const sim::EstadoDocumento& estado)
{
    if (estado.situacao == QLatin1String("CANCELADO"))
        return QStringLiteral("CANCELADO");
    if (estado.situacao == QLatin1String("ENCERRADO"))
        return QStringLiteral("ENCERRADO");
    if (estado.situacao == QLatin1String("DENEGADO"))
        return QStringLiteral("DENEGADO");
    if (estado.situacao == QLatin1String("CONTINGENCIA_REGISTRADA") || estado.situacao == QLatin1String("EPEC_REGISTRADO"))
        return QStringLiteral("EMITIDO EM CONTINGÊNCIA");
    return {};
}

QString protocolo(const QDomDocument& documento, const sim::EstadoDocumento& estado)
{
    const QDomElement infProt = elementoInfo(documento, QStringLiteral("infProt"));
    QString nProt = infProt.firstChildElement(QStringLiteral("nProt")).text();
    QString dhRecbto = infProt.firstChildElement(QStringLiteral("dhRecbto")).text();
    if (nProt.isEmpty() && estado.situacao == QLatin1String("AUTORIZADO")) {
        nProt = estado.nProt;
        dhRecbto = estado.dhRecbto;
    }
    return nProt.isEmpty() ? QStringLiteral("(sem protocolo de autorização)")
                           : nProt + QStringLiteral(" - ") + dataHora(dhRecbto);
}

const char* nomeInfo(sim::Componente tipo)
{
    switch (tipo) {
    case sim::Componente::MDFe:
        return "infMDFe";
    case sim::Componente::CTe:
        return "infCte";
    case sim::Componente::NFe:
        break;
    }
    return "infNFe";
}

void desenharMDFe(Folha& folha, const QDomElement& info, const QDomDocument& documento,
                  const sim::EstadoDocumento& estado)
{
    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    folha.campos({{QStringLiteral("MODELO"), filho(ide, QStringLiteral("mod"))},
                  {QStringLiteral("SÉRIE"), filho(ide, QStringLiteral("serie"))},
                  {QStringLiteral("NÚMERO"), filho(ide, QStringLiteral("nMDF"))},
                  {QStringLiteral("FL"), QStringLiteral("1/1")},
                  {QStringLiteral("DATA E HORA DE EMISSÃO"), dataHora(filho(ide, QStringLiteral("dhEmi")))},
                  {QStringLiteral("UF CARREG."), filho(ide, QStringLiteral("UFIni"))},
                  {QStringLiteral("UF DESCARREG."), filho(ide, QStringLiteral("UFFim"))}},
                 7);
    folha.campos({{QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolo(documento, estado)}}, 1);

    const QDomElement tot = info.firstChildElement(QStringLiteral("tot"));
    const QString unidade = filho(tot, QStringLiteral("cUnid")) == QLatin1String("02") ? QStringLiteral(" TON")
                                                                                       : QStringLiteral(" KG");
    folha.secao(QStringLiteral("TOTAIS"));
    folha.campos({{QStringLiteral("QTD. CT-e"), filho(tot, QStringLiteral("qCTe"))},
                  {QStringLiteral("QTD. NF-e"), filho(tot, QStringLiteral("qNFe"))},
                  {QStringLiteral("PESO TOTAL"), valor(filho(tot, QStringLiteral("qCarga")), 4) + unidade},
                  {QStringLiteral("VALOR TOTAL DA CARGA"), QStringLiteral("R$ ") + valor(filho(tot, QStringLiteral("vCarga")))}},
                 4);

    const QDomElement rodo = info.firstChildElement(QStringLiteral("infModal")).firstChildElement(QStringLiteral("rodo"));
    folha.secao(QStringLiteral("MODAL RODOVIÁRIO DE CARGA"));
    QStringList placas{filho(rodo, QStringLiteral("veicTracao/placa"))};
    for (QDomElement reboque = rodo.firstChildElement(QStringLiteral("veicReboque")); !reboque.isNull();
         reboque = reboque.nextSiblingElement(QStringLiteral("veicReboque")))
        placas.append(filho(reboque, QStringLiteral("placa")));
    QStringList condutores;
    const QDomElement tracao = rodo.firstChildElement(QStringLiteral("veicTracao"));
    for (QDomElement condutor = tracao.firstChildElement(QStringLiteral("condutor")); !condutor.isNull();
         condutor = condutor.nextSiblingElement(QStringLiteral("condutor")))
        condutores.append(filho(condutor, QStringLiteral("xNome")) + QStringLiteral(" (CPF ") +
                          cnpjFormatado(filho(condutor, QStringLiteral("CPF"))) + QLatin1Char(')'));
    placas.removeAll(QString());
    folha.campos({{QStringLiteral("RNTRC"), filho(rodo, QStringLiteral("infANTT/RNTRC"))},
                  {QStringLiteral("PLACAS"), placas.join(QStringLiteral(" / "))},
                  {QStringLiteral("CONDUTORES"), condutores.join(QStringLiteral("; "))}},
                 3);

    folha.secao(QStringLiteral("DOCUMENTOS VINCULADOS"));
    QList<QStringList> linhas;
    const QDomNodeList descargas = info.elementsByTagName(QStringLiteral("infMunDescarga"));
    for (int i = 0; i < descargas.size(); ++i) {
        const QDomElement descarga = descargas.at(i).toElement();
        const QString municipio = filho(descarga, QStringLiteral("xMunDescarga"));
        for (QDomElement doc = descarga.firstChildElement(); !doc.isNull(); doc = doc.nextSiblingElement()) {
            if (doc.tagName() == QLatin1String("infCTe"))
                linhas.append({QStringLiteral("CT-e"), chaveEmGrupos(filho(doc, QStringLiteral("chCTe"))), municipio});
            else if (doc.tagName() == QLatin1String("infNFe"))
                linhas.append({QStringLiteral("NF-e"), chaveEmGrupos(filho(doc, QStringLiteral("chNFe"))), municipio});
            else if (doc.tagName() == QLatin1String("infCT") || doc.tagName() == QLatin1String("infNF"))
                linhas.append({doc.tagName() == QLatin1String("infCT") ? QStringLiteral("CT") : QStringLiteral("NF"),
                               filho(doc, doc.tagName() == QLatin1String("infCT") ? QStringLiteral("nCT")
                                                                                   : QStringLiteral("nNF")),
                               municipio});
        }
    }
    folha.tabela({QStringLiteral("TIPO"), QStringLiteral("CHAVE / NÚMERO"), QStringLiteral("MUNICÍPIO DE DESCARGA")},
                 {1, 6, 3}, linhas, 20);

    folha.secao(QStringLiteral("OBSERVAÇÕES"));
    folha.paragrafo(filho(info, QStringLiteral("infAdic/infCpl")), 20);
}

void desenharNFe(Folha& folha, const QDomElement& info, const QDomDocument& documento,
                 const sim::EstadoDocumento& estado)
{
    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    folha.campos({{QStringLiteral("NATUREZA DA OPERAÇÃO"), filho(ide, QStringLiteral("natOp"))},
                  {QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolo(documento, estado)}},
                 2);
    folha.campos({{QStringLiteral("ENTRADA/SAÍDA"), filho(ide, QStringLiteral("tpNF")) == QLatin1String("0")
                                                          ? QStringLiteral("0 - ENTRADA")
                                                          : QStringLiteral("1 - SAÍDA")},
                  {QStringLiteral("NÚMERO"), filho(ide, QStringLiteral("nNF"))},
                  {QStringLiteral("SÉRIE"), filho(ide, QStringLiteral("serie"))},
                  {QStringLiteral("DATA DE EMISSÃO"), dataHora(filho(ide, QStringLiteral("dhEmi")))}},
                 4);
    const QDomElement dest = info.firstChildElement(QStringLiteral("dest"));
    folha.secao(QStringLiteral("DESTINATÁRIO / REMETENTE"));
    folha.campos({{QStringLiteral("NOME / RAZÃO SOCIAL"), filho(dest, QStringLiteral("xNome"))},
                  {QStringLiteral("CNPJ / CPF"), documentoDe(dest)}},
                 2);
    folha.campos({{QStringLiteral("ENDEREÇO"), enderecoDe(dest.firstChildElement(QStringLiteral("enderDest")))}}, 1);

    folha.secao(QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
    QList<QStringList> itens;
    for (QDomElement det = info.firstChildElement(QStringLiteral("det")); !det.isNull();
         det = det.nextSiblingElement(QStringLiteral("det"))) {
        const QDomElement prod = det.firstChildElement(QStringLiteral("prod"));
        itens.append({filho(prod, QStringLiteral("cProd")), filho(prod, QStringLiteral("xProd")),
                      filho(prod, QStringLiteral("NCM")), filho(prod, QStringLiteral("CFOP")),
                      filho(prod, QStringLiteral("uCom")), valor(filho(prod, QStringLiteral("qCom")), 4),
                      valor(filho(prod, QStringLiteral("vUnCom")), 4), valor(filho(prod, QStringLiteral("vProd")))});
    }
    folha.tabela({QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("NCM"), QStringLiteral("CFOP"),
                  QStringLiteral("UN"), QStringLiteral("QTD"), QStringLiteral("V. UNIT."), QStringLiteral("V. TOTAL")},
                 {2, 6, 1.5, 1, 0.8, 1.5, 1.5, 1.7}, itens, 25);

    const QDomElement total = info.firstChildElement(QStringLiteral("total")).firstChildElement(QStringLiteral("ICMSTot"));
    folha.secao(QStringLiteral("CÁLCULO DO IMPOSTO"));
    folha.campos({{QStringLiteral("BASE DE CÁLC. DO ICMS"), valor(filho(total, QStringLiteral("vBC")))},
                  {QStringLiteral("VALOR DO ICMS"), valor(filho(total, QStringLiteral("vICMS")))},
                  {QStringLiteral("V. TOTAL PRODUTOS"), valor(filho(total, QStringLiteral("vProd")))},
                  {QStringLiteral("VALOR DO FRETE"), valor(filho(total, QStringLiteral("vFrete")))},
                  {QStringLiteral("DESCONTO"), valor(filho(total, QStringLiteral("vDesc")))},
                  {QStringLiteral("V. TOTAL DA NOTA"), valor(filho(total, QStringLiteral("vNF")))}},
                 6);
    const QDomElement transp = info.firstChildElement(QStringLiteral("transp"));
    folha.secao(QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    folha.campos({{QStringLiteral("RAZÃO SOCIAL"), filho(transp, QStringLiteral("transporta/xNome"))},
                  {QStringLiteral("MODALIDADE DO FRETE"), filho(transp, QStringLiteral("modFrete"))},
                  {QStringLiteral("PESO BRUTO"), valor(filho(transp, QStringLiteral("vol/pesoB")), 3)}},
                 3);
    folha.secao(QStringLiteral("DADOS ADICIONAIS"));
    folha.paragrafo(filho(info, QStringLiteral("infAdic/infCpl")), 18);
}

void desenharCTe(Folha& folha, const QDomElement& info, const QDomDocument& documento,
                 const sim::EstadoDocumento& estado)
{
    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    folha.campos({{QStringLiteral("MODELO"), filho(ide, QStringLiteral("mod"))},
                  {QStringLiteral("SÉRIE"), filho(ide, QStringLiteral("serie"))},
                  {QStringLiteral("NÚMERO"), filho(ide, QStringLiteral("nCT"))},
                  {QStringLiteral("DATA E HORA DE EMISSÃO"), dataHora(filho(ide, QStringLiteral("dhEmi")))},
                  {QStringLiteral("CFOP - NATUREZA DA PRESTAÇÃO"),
                   filho(ide, QStringLiteral("CFOP")) + QStringLiteral(" - ") + filho(ide, QStringLiteral("natOp"))}},
                 5);
    folha.campos({{QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolo(documento, estado)}}, 1);
    const auto parte = [&info](const char* tag, const char* endereco) -> Campos {
        const QDomElement e = info.firstChildElement(QString::fromLatin1(tag));
        return {{QStringLiteral("NOME"), filho(e, QStringLiteral("xNome"))},
                {QStringLiteral("CNPJ/CPF"), documentoDe(e)},
                {QStringLiteral("ENDEREÇO"), enderecoDe(e.firstChildElement(QString::fromLatin1(endereco)))}};
    };
    folha.secao(QStringLiteral("REMETENTE"));
    folha.campos(parte("rem", "enderReme"), 3);
    folha.secao(QStringLiteral("DESTINATÁRIO"));
    folha.campos(parte("dest", "enderDest"), 3);

    const QDomElement prestacao = info.firstChildElement(QStringLiteral("vPrest"));
    folha.secao(QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO"));
    QList<QStringList> componentes;
    for (QDomElement comp = prestacao.firstChildElement(QStringLiteral("Comp")); !comp.isNull();
         comp = comp.nextSiblingElement(QStringLiteral("Comp")))
        componentes.append({filho(comp, QStringLiteral("xNome")), valor(filho(comp, QStringLiteral("vComp")))});
    folha.tabela({QStringLiteral("NOME"), QStringLiteral("VALOR")}, {3, 1}, componentes, 8);
    folha.campos({{QStringLiteral("VALOR TOTAL DO SERVIÇO"), valor(filho(prestacao, QStringLiteral("vTPrest")))},
                  {QStringLiteral("VALOR A RECEBER"), valor(filho(prestacao, QStringLiteral("vRec")))}},
                 2);

    const QDomElement carga = info.firstChildElement(QStringLiteral("infCTeNorm")).firstChildElement(QStringLiteral("infCarga"));
    folha.secao(QStringLiteral("INFORMAÇÕES DA CARGA"));
    folha.campos({{QStringLiteral("PRODUTO PREDOMINANTE"), filho(carga, QStringLiteral("proPred"))},
                  {QStringLiteral("VALOR TOTAL DA CARGA"), valor(filho(carga, QStringLiteral("vCarga")))}},
                 2);
    folha.secao(QStringLiteral("DOCUMENTOS ORIGINÁRIOS"));
    QList<QStringList> documentos;
    const QDomNodeList notas = info.elementsByTagName(QStringLiteral("infNFe"));
    for (int i = 0; i < notas.size(); ++i)
        documentos.append({QStringLiteral("NF-e"), chaveEmGrupos(filho(notas.at(i).toElement(), QStringLiteral("chave")))});
    folha.tabela({QStringLiteral("TIPO"), QStringLiteral("CHAVE")}, {1, 6}, documentos, 12);
    folha.secao(QStringLiteral("OBSERVAÇÕES"));
    folha.paragrafo(filho(info, QStringLiteral("compl/xObs")), 16);
}

} // namespace

QString chaveDoXml(sim::Componente tipo, const QString& xml)
{
    QDomDocument documento;
    if (!documento.setContent(semDeclaracao(xml)))
        return {};
    const QString id = elementoInfo(documento, QString::fromLatin1(nomeInfo(tipo))).attribute(QStringLiteral("Id"));
    return id.mid(tipo == sim::Componente::MDFe ? 4 : 3);
}

report::Document documentoAuxiliar(sim::Componente tipo, const QString& xml, const sim::EstadoDocumento& estado,
                                   const QString& logotipo)
{
    if (xml.trimmed().isEmpty())
        throw ErroKit(QStringLiteral("XML vazio"));
    QDomDocument documento;
    if (!documento.setContent(semDeclaracao(xml)) || !documento.doctype().name().isEmpty())
        throw ErroKit(QStringLiteral("XML inválido: o documento não pôde ser lido"));
    const QDomElement info = elementoInfo(documento, QString::fromLatin1(nomeInfo(tipo)));
    if (info.isNull())
        throw ErroKit(QStringLiteral("XML inválido: grupo %1 ausente").arg(QString::fromLatin1(nomeInfo(tipo))));
    const QString chave = info.attribute(QStringLiteral("Id")).mid(tipo == sim::Componente::MDFe ? 4 : 3);

    report::Document resultado;
    report::Page& pagina = resultado.addPage();
    Folha folha(pagina);
    const QDomElement emitente = info.firstChildElement(QStringLiteral("emit"));
    switch (tipo) {
    case sim::Componente::MDFe:
        resultado.title = QStringLiteral("DAMDFE ") + chave;
        folha.cabecalho(QStringLiteral("DAMDFE"),
                        QStringLiteral("Documento Auxiliar do Manifesto Eletrônico de Documentos Fiscais"), emitente,
                        QStringLiteral("enderEmit"), logotipo, chave);
        desenharMDFe(folha, info, documento, estado);
        break;
    case sim::Componente::NFe:
        resultado.title = QStringLiteral("DANFE ") + chave;
        folha.cabecalho(QStringLiteral("DANFE"), QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica"),
                        emitente, QStringLiteral("enderEmit"), logotipo, chave);
        desenharNFe(folha, info, documento, estado);
        break;
    case sim::Componente::CTe:
        resultado.title = QStringLiteral("DACTE ") + chave;
        folha.cabecalho(QStringLiteral("DACTE"),
                        QStringLiteral("Documento Auxiliar do Conhecimento de Transporte Eletrônico"), emitente,
                        QStringLiteral("enderEmit"), logotipo, chave);
        desenharCTe(folha, info, documento, estado);
        break;
    }
    const QString marca = marcaDoEstado(estado);
    if (!marca.isEmpty())
        folha.marca(marca, 120, QColor(200, 0, 0));
    if (filho(info, QStringLiteral("ide/tpAmb")) == QLatin1String("2"))
        folha.marca(QStringLiteral("SEM VALOR FISCAL"), 140, QColor(150, 150, 150));
    return resultado;
}

} // namespace kit
