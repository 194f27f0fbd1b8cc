#include "platform/kit/folha_auxiliar.h"

#include "platform/kit/identificacao.h"
#include "platform/report/code128.h"

#include <QDateTime>
#include <QDomDocument>
#include <QImage>
#include <QLocale>

namespace kit::auxiliar {

namespace {

const QLocale& brasil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

report::TextStyle estiloRotulo()
{
    report::TextStyle estilo;
    estilo.pointSize = 5.5;
    return estilo;
}

report::TextStyle estiloTexto(double tamanho)
{
    report::TextStyle estilo;
    estilo.pointSize = tamanho;
    estilo.wrap = true;
    estilo.alignment = Qt::AlignLeft | Qt::AlignTop;
    return estilo;
}

constexpr double kAlturaRotulo = 3.2;
constexpr double kAlturaMinimaCelula = 8.5;

} // namespace

QString filho(const QDomElement& pai, const QString& caminho)
{
    QDomElement atual = pai;
    for (const QString& parte : caminho.split(QLatin1Char('/')))
        atual = atual.firstChildElement(parte);
    return atual.text();
}

QString valor(const QString& texto, int decimais)
{
    bool ok = false;
    const double numero = texto.toDouble(&ok);
    return ok ? brasil().toString(numero, 'f', decimais) : texto;
}

QString dataHora(const QString& texto)
{
    if (texto.size() == 10) {
        const QDate data = QDate::fromString(texto, Qt::ISODate);
        return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : texto;
    }
    const QDateTime momento = QDateTime::fromString(texto, Qt::ISODate);
    return momento.isValid() ? momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : texto;
}

QString cnpjFormatado(const QString& texto)
{
    const QString d = somenteDigitos(texto);
    if (d.size() != texto.trimmed().size())
        return texto; // already formatted, or not a document number
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.left(2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    if (d.size() == 11)
        return QStringLiteral("%1.%2.%3-%4").arg(d.left(3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    return texto;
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
    if (cep.size() == 8)
        partes.append(QStringLiteral("CEP ") + cep.left(5) + QLatin1Char('-') + cep.mid(5));
    else if (!cep.isEmpty())
        partes.append(QStringLiteral("CEP ") + cep);
    return partes.join(QStringLiteral(", "));
}

QString protocoloAutorizacao(const QDomDocument& documento, const EstadoLocal& estado)
{
    const QDomElement infProt = documento.elementsByTagName(QStringLiteral("infProt")).item(0).toElement();
    QString nProt = infProt.firstChildElement(QStringLiteral("nProt")).text();
    QString dhRecbto = infProt.firstChildElement(QStringLiteral("dhRecbto")).text();
    if (nProt.isEmpty() && !estado.nProt.isEmpty()) {
        nProt = estado.nProt;
        dhRecbto = estado.dhRecbto;
    }
    return nProt.isEmpty() ? QStringLiteral("(sem protocolo de autorização)")
                           : nProt + QStringLiteral(" - ") + dataHora(dhRecbto);
}

Folha::Folha(report::Document& documento) : m_documento(documento), m_pagina(&documento.addPage()) {}

void Folha::garantir(double altura)
{
    if (y + altura <= kFundo)
        return;
    m_pagina = &m_documento.addPage();
    y = 10;
    if (aoNovaPagina)
        aoNovaPagina(*this);
}

void Folha::secao(const QString& titulo)
{
    garantir(4.5 + kAlturaMinimaCelula);
    report::TextStyle estilo;
    estilo.bold = true;
    estilo.pointSize = 7;
    m_pagina->addBox(QRectF(kEsquerda, y, kLargura, 4.5), QColor(225, 225, 225), Qt::black);
    m_pagina->addText(QRectF(kEsquerda + 1, y, kLargura - 2, 4.5), titulo, estilo);
    y += 4.5;
}

void Folha::campos(const Campos& lista, int colunas)
{
    for (int inicio = 0; inicio < lista.size(); inicio += colunas) {
        QList<Celula> celulas;
        for (int i = inicio; i < inicio + colunas; ++i)
            celulas.append(i < lista.size() ? Celula{lista.at(i).first, lista.at(i).second, 1} : Celula{{}, {}, 1});
        linha(celulas);
    }
}

QList<QRectF> Folha::linha(const QList<Celula>& celulas)
{
    double soma = 0;
    for (const Celula& c : celulas)
        soma += c.peso;
    double altura = kAlturaMinimaCelula;
    for (const Celula& c : celulas) {
        const double largura = kLargura * c.peso / soma;
        altura = qMax(altura, kAlturaRotulo + report::textHeight(c.texto, estiloTexto(8), largura - 2) + 0.6);
    }
    garantir(altura);
    QList<QRectF> areas;
    double x = kEsquerda;
    for (const Celula& c : celulas) {
        const double largura = kLargura * c.peso / soma;
        areas.append(QRectF(x, y, largura, altura));
        celula(areas.last(), c.rotulo, c.texto);
        x += largura;
    }
    y += altura;
    return areas;
}

void Folha::celula(const QRectF& area, const QString& rotulo, const QString& texto, double tamanho)
{
    m_pagina->addBox(area, Qt::transparent, Qt::black);
    m_pagina->addText(QRectF(area.left() + 1, area.top() + 0.3, area.width() - 2, 3), rotulo, estiloRotulo());
    m_pagina->addText(QRectF(area.left() + 1, area.top() + kAlturaRotulo, area.width() - 2,
                             area.height() - kAlturaRotulo - 0.2),
                      texto, estiloTexto(tamanho));
}

void Folha::tabela(const QStringList& titulos, const QList<double>& pesos, const QList<QStringList>& linhas,
                   int limite)
{
    double soma = 0;
    for (const double p : pesos)
        soma += p;
    report::TextStyle cabecalho;
    cabecalho.pointSize = 5.5;
    cabecalho.bold = true;
    cabecalho.wrap = true;
    cabecalho.alignment = Qt::AlignLeft | Qt::AlignTop;
    report::TextStyle corpo = estiloTexto(6.5);
    const auto escrever = [&](const QStringList& textos, const report::TextStyle& estilo) {
        double altura = 3.6;
        for (int c = 0; c < titulos.size(); ++c)
            altura = qMax(altura, report::textHeight(textos.value(c), estilo, kLargura * pesos.value(c) / soma - 1));
        garantir(altura + 0.4);
        double x = kEsquerda;
        for (int c = 0; c < titulos.size(); ++c) {
            const double largura = kLargura * pesos.value(c) / soma;
            m_pagina->addText(QRectF(x + 0.5, y, largura - 1, altura), textos.value(c), estilo);
            x += largura;
        }
        m_pagina->addLine(QPointF(kEsquerda, y + altura + 0.2), QPointF(kEsquerda + kLargura, y + altura + 0.2), 0.1);
        y += altura + 0.4;
    };
    escrever(titulos, cabecalho);
    const int mostradas = limite < 0 ? int(linhas.size()) : qMin(int(linhas.size()), limite);
    for (int i = 0; i < mostradas; ++i)
        escrever(linhas.at(i), corpo);
    if (linhas.size() > mostradas)
        escrever({QStringLiteral("... e mais %1").arg(linhas.size() - mostradas)}, corpo);
    y += 1;
}

void Folha::paragrafo(const QString& texto, double alturaMinima)
{
    report::TextStyle estilo = estiloTexto(7);
    const double altura = qMax(alturaMinima, report::textHeight(texto, estilo, kLargura - 2) + 1);
    garantir(altura);
    m_pagina->addBox(QRectF(kEsquerda, y, kLargura, altura), Qt::transparent, Qt::black);
    m_pagina->addText(QRectF(kEsquerda + 1, y + 0.5, kLargura - 2, altura - 1), texto, estilo);
    y += altura;
}

void Folha::cabecalho(const QString& titulo, const QString& subtitulo, const QDomElement& emitente,
                      const QString& enderecoTag, const QString& logotipo, const QString& chave,
                      const QImage& codigoQr)
{
    const double altura = 34;
    const double larguraEmitente = kLargura / 2;
    const double xTitulo = kEsquerda + larguraEmitente;
    const double larguraTitulo = kLargura - larguraEmitente;
    m_pagina->addBox(QRectF(kEsquerda, y, larguraEmitente, altura), Qt::transparent, Qt::black);
    double xTexto = kEsquerda + 2;
    const QImage logo = logotipo.isEmpty() ? QImage() : QImage(logotipo);
    if (!logo.isNull()) {
        m_pagina->addImage(QRectF(kEsquerda + 2, y + 2, 20, 20), logo);
        xTexto += 22;
    }
    double fimTexto = kEsquerda + larguraEmitente - 2;
    if (!codigoQr.isNull()) {
        const double lado = altura - 2;
        fimTexto -= lado + 1;
        m_pagina->addImage(QRectF(kEsquerda + larguraEmitente - 1 - lado, y + 1, lado, lado), codigoQr);
    }
    report::TextStyle nome = estiloTexto(9);
    nome.bold = true;
    report::TextStyle detalhe = estiloTexto(7);
    const double largura = fimTexto - xTexto;
    const QString textoNome = filho(emitente, QStringLiteral("xNome"));
    const double alturaNome = qMin(14.0, report::textHeight(textoNome, nome, largura) + 0.5);
    m_pagina->addText(QRectF(xTexto, y + 2, largura, alturaNome), textoNome, nome);
    m_pagina->addText(QRectF(xTexto, y + 2.5 + alturaNome, largura, altura - 3 - alturaNome),
                      QStringLiteral("CNPJ/CPF: %1\nIE: %2\n%3")
                          .arg(documentoDe(emitente), filho(emitente, QStringLiteral("IE")),
                               enderecoDe(emitente.firstChildElement(enderecoTag))),
                      detalhe);

    const QRectF titulos(xTitulo, y, larguraTitulo, 12);
    m_pagina->addBox(titulos, Qt::transparent, Qt::black);
    report::TextStyle grande;
    grande.bold = true;
    grande.pointSize = 14;
    grande.alignment = Qt::AlignCenter;
    m_pagina->addText(QRectF(titulos.left(), titulos.top() + 0.5, titulos.width(), 6.5), titulo, grande);
    report::TextStyle sub = estiloTexto(6);
    sub.alignment = Qt::AlignHCenter | Qt::AlignTop;
    m_pagina->addText(QRectF(titulos.left() + 1, titulos.top() + 6.5, titulos.width() - 2, 5.5), subtitulo, sub);

    const QRectF barras(xTitulo, y + 12, larguraTitulo, 13);
    m_pagina->addBox(barras, Qt::transparent, Qt::black);
    if (!chave.isEmpty())
        report::addCode128(*m_pagina, barras.adjusted(4, 1.5, -4, -1.5), chave);
    celula(QRectF(xTitulo, y + 25, larguraTitulo, altura - 25), QStringLiteral("CHAVE DE ACESSO"),
           chaveEmGrupos(chave), 7);
    y += altura;
}

void Folha::marca(const QString& texto, double topo, const QColor& cor)
{
    report::TextStyle estilo;
    estilo.bold = true;
    estilo.pointSize = 30;
    estilo.color = cor;
    estilo.alignment = Qt::AlignCenter;
    m_documento.page(0).addText(QRectF(kEsquerda, topo, kLargura, 16), texto, estilo);
}

} // namespace kit::auxiliar
