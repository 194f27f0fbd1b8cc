#include "edoc_core/relatorios/layout_nota.h"

#include "platform/core/error.h"
#include "platform/report/document.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPageSize>

namespace {

Qt::Alignment alinhamentoQt(const QString& alinhamento)
{
    if (alinhamento == QLatin1String("direita"))
        return Qt::AlignRight | Qt::AlignVCenter;
    if (alinhamento == QLatin1String("centro"))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString textoValor(const QVariant& valor, const QString& formato)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    if (formato == QLatin1String("valor")) {
        // The sources give their amounts as text with the connection's decimal character.
        if (valor.typeId() == QMetaType::QString) {
            bool numero = false;
            const double lido = QString(valor.toString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&numero);
            return numero ? brasil.toString(lido, 'f', 2) : valor.toString();
        }
        return brasil.toString(valor.toDouble(), 'f', 2);
    }
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return valor.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::Double:
    case QMetaType::Float: {
        QString texto = brasil.toString(valor.toDouble(), 'f', 4);
        while (texto.endsWith(QLatin1Char('0')))
            texto.chop(1);
        if (texto.endsWith(QLatin1Char(',')))
            texto.chop(1);
        return texto.remove(QLatin1Char('.'));
    }
    default:
        return valor.toString();
    }
}

void desenharCampo(report::Page& pagina, const CampoLayoutNota& campo, const QRectF& retangulo,
                   const QVariantMap& linha)
{
    const QString texto = campo.origem == QLatin1String("texto")
                              ? campo.campo
                              : textoValor(linha.value(campo.campo.toUpper()), campo.formato);
    if (texto.isEmpty())
        return;
    report::TextStyle estilo;
    estilo.pointSize = campo.tamanho;
    estilo.bold = campo.negrito;
    estilo.alignment = alinhamentoQt(campo.alinhamento);
    pagina.addText(retangulo, texto, estilo);
}

[[noreturn]] void layoutInvalido(const QString& motivo)
{
    throw platform::Error(QStringLiteral("O layout da nota não pôde ser lido: %1.").arg(motivo));
}

} // namespace

LayoutNota lerLayoutNota(const QByteArray& json)
{
    LayoutNota layout;
    if (json.trimmed().isEmpty())
        return layout;
    QJsonParseError falha;
    const QJsonDocument documento = QJsonDocument::fromJson(json, &falha);
    if (falha.error != QJsonParseError::NoError)
        layoutInvalido(falha.errorString());
    if (!documento.isObject())
        layoutInvalido(QStringLiteral("o texto não é um objeto JSON"));
    const QJsonObject raiz = documento.object();
    if (raiz.value(QLatin1String("versao")).toInt(1) != 1)
        layoutInvalido(QStringLiteral("versão %1 desconhecida").arg(raiz.value(QLatin1String("versao")).toInt()));
    const QJsonObject itens = raiz.value(QLatin1String("itens")).toObject();
    layout.alturaLinhaItem = itens.value(QLatin1String("altura_linha")).toDouble(5);
    layout.linhasItem = qMax(1, itens.value(QLatin1String("linhas")).toInt(16));
    for (const QJsonValue& valor : raiz.value(QLatin1String("campos")).toArray()) {
        const QJsonObject objeto = valor.toObject();
        CampoLayoutNota campo;
        campo.origem = objeto.value(QLatin1String("origem")).toString(QStringLiteral("nota"));
        if (!origemLayoutNotaValida(campo.origem))
            layoutInvalido(QStringLiteral("origem \"%1\" desconhecida").arg(campo.origem));
        campo.campo = objeto.value(QLatin1String("campo")).toString();
        campo.retangulo = QRectF(objeto.value(QLatin1String("x")).toDouble(), objeto.value(QLatin1String("y")).toDouble(),
                                 objeto.value(QLatin1String("largura")).toDouble(30),
                                 objeto.value(QLatin1String("altura")).toDouble(5));
        campo.tamanho = objeto.value(QLatin1String("tamanho")).toDouble(8);
        campo.negrito = objeto.value(QLatin1String("negrito")).toBool();
        campo.alinhamento = objeto.value(QLatin1String("alinhamento")).toString(QStringLiteral("esquerda"));
        campo.formato = objeto.value(QLatin1String("formato")).toString();
        layout.campos.push_back(campo);
    }
    return layout;
}

QByteArray gravarLayoutNota(const LayoutNota& layout)
{
    QJsonArray campos;
    for (const CampoLayoutNota& campo : layout.campos) {
        QJsonObject objeto{{QStringLiteral("origem"), campo.origem},
                           {QStringLiteral("campo"), campo.campo},
                           {QStringLiteral("x"), campo.retangulo.x()},
                           {QStringLiteral("y"), campo.retangulo.y()},
                           {QStringLiteral("largura"), campo.retangulo.width()},
                           {QStringLiteral("altura"), campo.retangulo.height()},
                           {QStringLiteral("tamanho"), campo.tamanho},
                           {QStringLiteral("negrito"), campo.negrito},
                           {QStringLiteral("alinhamento"), campo.alinhamento}};
        if (!campo.formato.isEmpty())
            objeto.insert(QStringLiteral("formato"), campo.formato);
        campos.append(objeto);
    }
    const QJsonObject raiz{
        {QStringLiteral("versao"), 1},
        {QStringLiteral("itens"), QJsonObject{{QStringLiteral("altura_linha"), layout.alturaLinhaItem},
                                              {QStringLiteral("linhas"), layout.linhasItem}}},
        {QStringLiteral("campos"), campos}};
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}

QPageLayout paginaLayoutNota()
{
    return QPageLayout(QPageSize(kPapelNotaFormulario, QPageSize::Millimeter, QStringLiteral("Custom"), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

bool origemLayoutNotaValida(const QString& origem)
{
    return origem == QLatin1String("nota") || origem == QLatin1String("item") || origem == QLatin1String("texto")
           || origem == QLatin1String("retencao");
}

report::Document desenharNota(const LayoutNota& layout, const QVariantMap& nota,
                              const std::vector<QVariantMap>& itens, const QVariantMap& retencao)
{
    report::Document documento(paginaLayoutNota());
    documento.title = QStringLiteral("Nota %1").arg(textoValor(nota.value(QStringLiteral("NUMERO_DOCUMENTO")), {}));
    const int formularios = qMax<int>(1, int((itens.size() + size_t(layout.linhasItem) - 1) / size_t(layout.linhasItem)));
    for (int formulario = 0; formulario < formularios; ++formulario) {
        report::Page& pagina = documento.addPage();
        for (const CampoLayoutNota& campo : layout.campos) {
            if (campo.origem == QLatin1String("retencao")) {
                desenharCampo(pagina, campo, campo.retangulo, retencao);
                continue;
            }
            if (campo.origem != QLatin1String("item")) {
                desenharCampo(pagina, campo, campo.retangulo, nota);
                continue;
            }
            for (int linha = 0; linha < layout.linhasItem; ++linha) {
                const size_t indice = size_t(formulario * layout.linhasItem + linha);
                if (indice >= itens.size())
                    break;
                desenharCampo(pagina, campo, campo.retangulo.translated(0, linha * layout.alturaLinhaItem),
                              itens[indice]);
            }
        }
    }
    return documento;
}

QVariantMap notaDemonstracao()
{
    return {{QStringLiteral("NUMERO_DOCUMENTO"), 1234},
            {QStringLiteral("SERIE"), 1},
            {QStringLiteral("DATA_EMISSAO"), QDate(2026, 12, 10)},
            {QStringLiteral("NOME_DEST"), QStringLiteral("Mercado Central Ltda.")},
            {QStringLiteral("MUNICIPIO_DEST"), QStringLiteral("Curitiba")},
            {QStringLiteral("VALOR_TOTAL"), 1530.5},
            {QStringLiteral("PESO_BRUTO"), 330.5}};
}

std::vector<QVariantMap> itensDemonstracao()
{
    return {{{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("11")},
             {QStringLiteral("DESCRICAO"), QStringLiteral("Costela bovina")},
             {QStringLiteral("UNIDADE"), QStringLiteral("KG")},
             {QStringLiteral("QUANTIDADE"), 250.5},
             {QStringLiteral("VALOR_UNITARIO"), 4.0}},
            {{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("22")},
             {QStringLiteral("DESCRICAO"), QStringLiteral("Picanha")},
             {QStringLiteral("UNIDADE"), QStringLiteral("KG")},
             {QStringLiteral("QUANTIDADE"), 80.0},
             {QStringLiteral("VALOR_UNITARIO"), 6.6375}}};
}
