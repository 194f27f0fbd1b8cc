#include "edoc_core/faturamento/arquivo_expedicao.h"

#include "platform/core/error.h"
#include "platform/core/windows1252.h"
#include "platform/db/query.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// The field in work, kept for the message of a failed file.
QString g_campoExpedicao;

QVariant valorDual(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> parametros)
{
    db::Query q;
    q.setSqlText(sql);
    for (const auto& [nome, valor] : parametros)
        q.paramByName(QLatin1String(nome)).setValue(valor);
    q.open();
    return q.fields(0).value();
}

enum class TipoCampoExpedicao { Numero, TextoFixo, Data, Hora, Zeros, Texto };

TipoCampoExpedicao tipoCampoExpedicao(const db::Field& campo)
{
    const QString nome = campo.fieldName();
    if (campo.isNumeric())
        return TipoCampoExpedicao::Numero;
    if (nome.left(10) == QLatin1String("Texto Fixo"))
        return TipoCampoExpedicao::TextoFixo;
    if (nome.left(4) == QLatin1String("Data"))
        return TipoCampoExpedicao::Data;
    if (nome.toUpper().contains(QLatin1String("HORA")))
        return TipoCampoExpedicao::Hora;
    if (nome.left(5) == QLatin1String("Zeros"))
        return TipoCampoExpedicao::Zeros;
    return TipoCampoExpedicao::Texto;
}

bool mascaraNumerica(const QString& mascara)
{
    return mascara.startsWith(QLatin1Char('0')) || mascara.startsWith(QLatin1Char('9'));
}

QString brancoOuNumero(const db::Field& campo, const QString& mascara)
{
    if (campo.isNull() && mascara.startsWith(QLatin1Char('9')))
        return QStringLiteral(" ");
    return formatarNumeroMascara(mascara, campo.isNull() ? 0.0 : campo.asFloat());
}

// The short date form the column texts use, with or without the time.
std::optional<QDateTime> lerDataCurta(const QString& texto)
{
    const QString t = texto.trimmed();
    for (const char* formato : {"dd/MM/yyyy", "dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm", "d/M/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(formato));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

// A date through a date picture: d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss in any case ("m" just
// after an hour stands for minutes); every other character is copied.
QString formatarDataPicture(const QDateTime& dt, const QString& picture)
{
    QString saida;
    bool aposHora = false;
    for (int i = 0; i < picture.size();) {
        const QChar c = picture.at(i).toLower();
        int n = 1;
        while (i + n < picture.size() && picture.at(i + n).toLower() == c)
            ++n;
        auto dois = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        switch (c.unicode()) {
        case 'd':
            saida += n >= 2 ? dois(dt.date().day()) : QString::number(dt.date().day());
            aposHora = false;
            break;
        case 'y':
            saida += n >= 3 ? QString::number(dt.date().year()) : dois(dt.date().year() % 100);
            aposHora = false;
            break;
        case 'm':
            if (aposHora)
                saida += n >= 2 ? dois(dt.time().minute()) : QString::number(dt.time().minute());
            else
                saida += n >= 2 ? dois(dt.date().month()) : QString::number(dt.date().month());
            aposHora = false;
            break;
        case 'h':
            saida += n >= 2 ? dois(dt.time().hour()) : QString::number(dt.time().hour());
            aposHora = true;
            break;
        case 'n':
            saida += n >= 2 ? dois(dt.time().minute()) : QString::number(dt.time().minute());
            aposHora = false;
            break;
        case 's':
            saida += n >= 2 ? dois(dt.time().second()) : QString::number(dt.time().second());
            aposHora = false;
            break;
        default:
            saida += picture.mid(i, n);
            i += n;
            continue;
        }
        i += n;
    }
    return saida;
}

QString passoData(const QString& texto, const QString& mascara)
{
    const std::optional<QDateTime> data = lerDataCurta(texto);
    return data ? formatarDataPicture(*data, mascara) : texto;
}

bool posicaoMascara(QChar c)
{
    return QStringLiteral("09#LlAaCc").contains(c);
}

// The text laid into an edit mask: the positions take the text's characters in turn, the literals
// stand where the mask has them, positions past the end of the text are blanks.
QString aplicarMascaraEdicao(const QString& texto, const QString& mascara)
{
    const QString desenho = mascara.section(QLatin1Char(';'), 0, 0);
    QString saida;
    int j = 0;
    for (int i = 0; i < desenho.size(); ++i) {
        const QChar c = desenho.at(i);
        if (c == QLatin1Char('\\') && i + 1 < desenho.size()) {
            saida += desenho.at(++i);
        } else if (c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<')) {
            continue;
        } else if (posicaoMascara(c)) {
            saida += j < texto.size() ? texto.at(j++) : QLatin1Char(' ');
        } else {
            saida += c;
        }
    }
    return saida;
}

QString passoMascara(const QString& texto, const QString& mascara, bool textoFixo)
{
    if (lerDataCurta(texto))
        return passoData(texto, mascara);
    if (mascara.contains(QLatin1Char('9')) && !textoFixo)
        return aplicarMascaraEdicao(texto, mascara);
    return texto;
}

QString preencher(const db::Field& campo, const QString& mascara)
{
    if (mascaraNumerica(mascara))
        return formatarNumeroMascara(mascara, campo.isNull() ? 0.0 : campo.asFloat());
    return completarTextoMascara(mascara, campo.value());
}

// A field as the fixed-width kind writes it (also the first field of ";" and "|" files and every
// non-numeric field of the CSV kind).
QString campoLarguraFixa(const db::Field& campo, const QString& mascara)
{
    switch (tipoCampoExpedicao(campo)) {
    case TipoCampoExpedicao::Numero:
        return brancoOuNumero(campo, mascara);
    case TipoCampoExpedicao::TextoFixo:
        return passoData(mascara, mascara);
    case TipoCampoExpedicao::Data:
        return passoMascara(campo.asString(), mascara, false);
    case TipoCampoExpedicao::Hora:
        return passoMascara(formatarDataMascara(campo.asString(), mascara), mascara, false);
    case TipoCampoExpedicao::Zeros:
    case TipoCampoExpedicao::Texto:
        return passoMascara(preencher(campo, mascara), mascara, false);
    }
    return {};
}

// A later field of a ";" or "|" file, before trimming.
QString campoSeparadoSeguinte(const db::Field& campo, const QString& mascara, QChar separador)
{
    switch (tipoCampoExpedicao(campo)) {
    case TipoCampoExpedicao::Numero:
        return brancoOuNumero(campo, mascara);
    case TipoCampoExpedicao::TextoFixo:
        return passoData(QString(mascara).replace(separador, QLatin1Char(' ')), mascara);
    case TipoCampoExpedicao::Hora:
        return passoMascara(formatarDataMascara(campo.asString(), mascara), mascara, false);
    case TipoCampoExpedicao::Zeros:
        return passoMascara(mascara, mascara, false);
    case TipoCampoExpedicao::Data:
    case TipoCampoExpedicao::Texto:
        return passoMascara(campo.asString().replace(QLatin1Char(','), QLatin1Char('.')), mascara, false);
    }
    return {};
}

// A field of a "," file (no edit mask in this kind).
QString campoVirgula(const db::Field& campo, const QString& mascara)
{
    switch (tipoCampoExpedicao(campo)) {
    case TipoCampoExpedicao::Numero:
        return brancoOuNumero(campo, mascara);
    case TipoCampoExpedicao::TextoFixo:
    case TipoCampoExpedicao::Zeros:
        return passoData(mascara, mascara);
    case TipoCampoExpedicao::Hora:
        return passoData(formatarDataMascara(campo.asString(), mascara), mascara);
    case TipoCampoExpedicao::Data:
    case TipoCampoExpedicao::Texto:
        return passoData(campo.asString().replace(QLatin1Char(','), QLatin1Char('.')), mascara);
    }
    return {};
}

void marcarCampo(int posicao, const db::Field& campo)
{
    g_campoExpedicao = QString::number(posicao + 1) + QStringLiteral(" - ") + campo.fieldName();
}

QString linhaTexto(db::DataSet& dados, const QString& tipo, const QStringList& formatos)
{
    QString linha;
    const QChar separador = tipo == QLatin1String("P") ? QLatin1Char(';')
                            : tipo == QLatin1String("I") ? QLatin1Char('|')
                                                         : QLatin1Char(',');
    for (int i = 0; i < dados.fieldCount(); ++i) {
        const db::Field& campo = dados.fields(i);
        marcarCampo(i, campo);
        const QString mascara = formatos.value(i);
        if (tipo == QLatin1String("F")) {
            linha += campoLarguraFixa(campo, mascara);
        } else if (tipo == QLatin1String("T")) {
            const QString texto = campoVirgula(campo, mascara);
            linha += i == 0 ? texto.trimmed()
                            : (QString(separador) + QString(texto).replace(QLatin1Char(','), QLatin1Char('.'))).trimmed();
        } else if (i == 0) {
            linha += campoLarguraFixa(campo, mascara).trimmed();
        } else {
            linha += (QString(separador) + campoSeparadoSeguinte(campo, mascara, separador).trimmed()).trimmed();
        }
    }
    return linha;
}

QString linhaCsv(db::DataSet& dados, const QStringList& formatos)
{
    QStringList campos;
    for (int i = 0; i < dados.fieldCount(); ++i) {
        const db::Field& campo = dados.fields(i);
        marcarCampo(i, campo);
        const QString mascara = formatos.value(i);
        campos << (campo.isNumeric() ? brancoOuNumero(campo, mascara) : campoLarguraFixa(campo, mascara).trimmed());
    }
    return campos.join(QLatin1Char(';'));
}

// One JSON value as compact text (escaping as the JSON classes do).
QString textoJson(const QJsonValue& valor)
{
    const QByteArray lista = QJsonDocument(QJsonArray{valor}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(lista.mid(1, lista.size() - 2));
}

// The pairs keep the columns' order, which the JSON classes would sort.
QByteArray conteudoJson(db::DataSet& dados, const QStringList& formatos)
{
    QStringList objetos;
    for (dados.first(); !dados.eof(); dados.next()) {
        QStringList pares;
        for (int i = 0; i < dados.fieldCount(); ++i) {
            const db::Field& campo = dados.fields(i);
            marcarCampo(i, campo);
            const QString mascara = formatos.value(i);
            QJsonValue valor;
            if (campo.isNumeric())
                valor = campo.isNull() ? 0.0 : campo.asFloat();
            else if (tipoCampoExpedicao(campo) == TipoCampoExpedicao::TextoFixo)
                valor = passoData(mascara, mascara);
            else
                valor = passoData(campo.asString(), mascara);
            pares << textoJson(campo.fieldName()) + QLatin1Char(':') + textoJson(valor);
        }
        objetos << QLatin1Char('{') + pares.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return platform::paraWindows1252(QLatin1Char('[') + objetos.join(QLatin1Char(',')) + QLatin1Char(']')) +
           QByteArrayLiteral("\r\n");
}

} // namespace

QString formatarNumeroMascara(const QString& mascara, double valor)
{
    QString m = mascara;
    m.replace(QLatin1Char(','), QLatin1Char('.')).remove(QStringLiteral("FM"));
    QString texto = valorDual(QStringLiteral("SELECT TRIM(LPAD(TO_CHAR(:VALOR,'FM'||:MASCARA),LENGTH(TO_CHAR(:MASCARA)))) "
                                             "FROM DUAL"),
                              {{"VALOR", valor}, {"MASCARA", m}})
                        .toString();
    if (mascara.contains(QLatin1Char(',')))
        texto.replace(QLatin1Char('.'), QLatin1Char(','));
    return texto;
}

QString formatarDataMascara(const QString& valor, const QString& mascara)
{
    return valorDual(QStringLiteral("SELECT TO_CHAR(TO_DATE(:VALOR,'DD/MM/YYYY HH24:MI:SS'),:MASCARA) FROM DUAL"),
                     {{"VALOR", valor}, {"MASCARA", QString(mascara).replace(QLatin1Char(','), QLatin1Char('.'))}})
        .toString();
}

QString completarTextoMascara(const QString& mascara, const QVariant& valor)
{
    const QString texto = valor.isNull() ? QString() : valor.toString();
    return valorDual(QStringLiteral("SELECT  RPAD(:VALOR, :TAMANHO) as RESULTADO FROM DUAL"),
                     {{"VALOR", texto.isEmpty() ? QStringLiteral(" ") : texto}, {"TAMANHO", mascara.size()}})
        .toString();
}

QString buscarFormatoLayoutExpedicao(double idLayout)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT FORMATO FROM MERVA_VEN.LAYOUT_ARQUIVO_EXP_REC WHERE ID_LAYOUT_ARQUIVO_EXP_REC = "
                                ":ID_LAYOUT"));
    q.paramByName(QStringLiteral("ID_LAYOUT")).setAsFloat(idLayout);
    q.open();
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("FORMATO")).asString();
}

QStringList formatosCamposLayout(double idLayout)
{
    // The fields of the catalogue only, in the layout's order: the data query's columns.
    db::Query q;
    q.setSql({
        QStringLiteral("SELECT /*PRG#5186*/ L.FORMATO"),
        QStringLiteral("  FROM MERVA_VEN.LAYOUT_EXP_REC_CAMPOS L"),
        QStringLiteral("  JOIN MERVA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP C ON C.CAMPO = L.CAMPO"),
        QStringLiteral(" WHERE L.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT"),
        QStringLiteral(" ORDER BY L.ORDEM"),
    });
    q.paramByName(QStringLiteral("ID_LAYOUT")).setAsFloat(idLayout);
    q.open();
    QStringList formatos;
    for (; !q.eof(); q.next())
        formatos << q.fieldByName(QStringLiteral("FORMATO")).asString();
    return formatos;
}

QString extensaoArquivoExpedicao(const QString& tipo)
{
    if (tipo == QLatin1String("T") || tipo == QLatin1String("P") || tipo == QLatin1String("F") ||
        tipo == QLatin1String("I"))
        return QStringLiteral(".txt");
    if (tipo == QLatin1String("J"))
        return QStringLiteral(".json");
    if (tipo == QLatin1String("E"))
        return QStringLiteral(".csv");
    return {};
}

QString campoExpedicaoEmTrabalho()
{
    return g_campoExpedicao;
}

void gravarArquivoExpedicao(db::DataSet& dados, const QString& tipo, const QStringList& formatos,
                            const QString& caminho)
{
    QByteArray conteudo;
    if (tipo == QLatin1String("J")) {
        conteudo = conteudoJson(dados, formatos);
    } else {
        QStringList linhas;
        if (tipo == QLatin1String("E"))
            linhas << dados.fieldNames().join(QLatin1Char(';'));
        for (dados.first(); !dados.eof(); dados.next())
            linhas << (tipo == QLatin1String("E") ? linhaCsv(dados, formatos) : linhaTexto(dados, tipo, formatos));
        for (const QString& linha : std::as_const(linhas))
            conteudo += platform::paraWindows1252(linha) + QByteArrayLiteral("\r\n");
    }
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") +
                              arquivo.errorString());
}

void gravarArquivoTextoExpedicao(db::DataSet& dados, const QString& tipo, double idLayout, const QString& caminho)
{
    gravarArquivoExpedicao(dados, tipo, formatosCamposLayout(idLayout), caminho);
}
